/*
 * Tests which commands each frame offers and how frame windows behave. They cover the CommandRules
 * table for each connection state and the enabling seen on a real parameters frame. They also
 * check that the parameters window is reused, and that placement and column widths survive a
 * restart. Further cases cover closing while minimised, clamping negative corners and keeping the
 * overview's aspect ratio. A last test checks that Exit closes every frame and writes the
 * settings. Most tests start the program through the fixture, act on its frames, then check the
 * windows or the config file after Quit or Restart.
 */
#include "GuiFixture.h"

#include "gui/CommandIds.h"
#include "gui/CommandRules.h"

namespace quenvar::test {
namespace {

using Frames = GuiFixture;

// The three flags give the columns: all false means disconnected, the first alone means connected,
// the first two mean connected without identification, and the third stands for a view that
// refreshes.
TEST(CommandRulesTable, EnableEachCommandByConnectionAndIdentification) {
  using namespace CommandId;
  struct Row {
    int command;
    bool disconnected;
    bool connected;
    bool connectedWithoutId;
  };
  // For example, SendParameterSet is on only when connected with identification, while Connect,
  // Settings and both firmware updates are on only while disconnected.
  const Row rows[] = {
      {ReadParameterSet, false, true, true},   {SendParameterSet, false, true, false},
      {OpenParameterSet, true, true, true},    {UpdateFirmwareEnglish, true, false, false},
      {UpdateFirmwareGerman, true, false, false}, {Exit, true, true, true},
      {ConnectMenu, true, false, false},       {Connect, true, false, false},
      {DisconnectMenu, false, true, true},     {Disconnect, false, true, true},
      {SettingsMenu, true, false, false},      {CommandId::Settings, true, false, false},
      {DeviceParametersMenu, true, true, true}, {DeviceParameters, true, true, true},
      {SingleMeasurement, true, true, true},   {ContinuousMeasurement, true, true, true},
      {ShowEventLog, true, true, true},        {German, true, true, true},
      {English, true, true, true},             {About, true, true, true},
      {Help, true, true, true},                {NewDocument, true, true, true},
      {OpenOverview, true, true, true},        {PrintSetup, true, true, true},
      {Refresh, false, true, true},
  };
  for (const Row& row : rows) {
    // The command number is traced, so that a failure names its row.
    SCOPED_TRACE(row.command);
    EXPECT_EQ(CommandRules::IsEnabled(row.command, {false, false, true}), row.disconnected);
    EXPECT_EQ(CommandRules::IsEnabled(row.command, {true, false, true}), row.connected);
    EXPECT_EQ(CommandRules::IsEnabled(row.command, {true, true, true}), row.connectedWithoutId);
  }
  // Refresh needs a view that refreshes.
  EXPECT_FALSE(CommandRules::IsEnabled(Refresh, {true, false, false}));
}

// The frame switches off some commands the table allows, such as OpenParameterSet and
// SingleMeasurement, so it applies more than CommandRules.
TEST_F(Frames, CommandsWithoutAConnection) {
  ProvideDataFiles();
  Start();
  // The parameters view lives in a CMainFrame of its own, which FrameOf gets from the view's
  // window.
  CMainFrame& parameters = FrameOf(App().OnDeviceParameters());
  using namespace CommandId;
  for (int command : {Disconnect, DisconnectMenu, ReadParameterSet, SendParameterSet, Refresh})
    EXPECT_FALSE(Enabled(parameters, command)) << command;
  for (int command : {Connect, ConnectMenu, CommandId::Settings, SettingsMenu, DeviceParameters, German,
                      English, Help, About, Exit})
    EXPECT_TRUE(Enabled(parameters, command)) << command;
  // Features that come later are shown but not offered yet.
  for (int command : {OpenParameterSet, UpdateFirmwareEnglish, SingleMeasurement, ContinuousMeasurement,
                      ShowEventLog})
    EXPECT_FALSE(Enabled(parameters, command)) << command;
  // The overview has no view that refreshes.
  EXPECT_FALSE(Enabled(Main(), Refresh));
}

// The second request comes through the menu entry and brings back the minimised window. The frame
// count stays 2: the overview plus the parameters frame.
TEST_F(Frames, DeviceParametersTwiceBringsTheSameWindowBack) {
  ProvideDataFiles();
  Start();
  Main().Action(CommandId::DeviceParameters)->trigger();
  CViewParameters* first = App().ParametersView();
  ASSERT_NE(first, nullptr);
  first->window()->showMinimized();
  Main().Action(CommandId::DeviceParametersMenu)->trigger();
  EXPECT_EQ(App().ParametersView(), first);
  EXPECT_FALSE(first->window()->isMinimized());
  EXPECT_EQ(App().Frames().size(), 2u);
}

// The widths 30, 140, 100, 60 and 600 come from the stored defaults and replace whatever the list
// started with.
TEST_F(Frames, PlacementAndColumnWidthsSurviveARestart) {
  ProvideDataFiles();
  Start();
  CViewParameters* view = App().OnDeviceParameters();
  // Stored defaults replace the widths at creation.
  const int defaults[] = {30, 140, 100, 60, 600};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(view->ParameterList()->columnWidth(i), defaults[i]) << i;
  view->ParameterList()->setColumnWidth(1, 222);
  view->ParameterList()->setColumnWidth(4, 333);
  QWidget* frame = view->window();
  frame->move(40, 50);
  frame->resize(900, 640);
  frame->close();
  // The view may go only after the event loop has run, so the check polls until it is gone.
  QTRY_VERIFY(App().ParametersView() == nullptr);

  Main().move(10, 20);
  Main().resize(1020, 600);
  Restart();
  EXPECT_EQ(Main().pos(), QPoint(10, 20));
  EXPECT_EQ(Main().size(), QSize(1020, 600));
  view = App().OnDeviceParameters();
  EXPECT_EQ(view->window()->pos(), QPoint(40, 50));
  EXPECT_EQ(view->window()->size(), QSize(900, 640));
  EXPECT_EQ(view->ParameterList()->columnWidth(1), 222);
  EXPECT_EQ(view->ParameterList()->columnWidth(4), 333);
  EXPECT_EQ(view->FolderTree()->currentItem(), nullptr);  // the folder is not remembered
}

// Closing while minimised must not store the minimised size, so 800x600 from the first close stays
// rather than 500x400.
TEST_F(Frames, ClosingAMinimisedFrameKeepsTheStoredRectangle) {
  ProvideDataFiles();
  Start();
  QWidget* frame = App().OnDeviceParameters()->window();
  frame->move(70, 80);
  frame->resize(800, 600);
  frame->close();
  QTRY_VERIFY(App().ParametersView() == nullptr);
  frame = App().OnDeviceParameters()->window();
  frame->resize(500, 400);
  frame->showMinimized();
  frame->close();
  QTRY_VERIFY(App().ParametersView() == nullptr);
  const IniProfile stored(ConfigFile());
  EXPECT_EQ(stored.GetInt("CViewParameters", "cx", 0), 800);
  EXPECT_EQ(stored.GetInt("CViewParameters", "cy", 0), 600);
}

// The values are written while the program is stopped, and Start then reads them: the corner
// -300,-20 becomes 0,0 and the size is kept.
TEST_F(Frames, NegativeStoredCornersAreMovedOnScreen) {
  ProvideDataFiles();
  Quit();
  IniProfile profile(ConfigFile());
  for (auto [key, value] : {std::pair{"x", -300}, {"y", -20}, {"cx", 700}, {"cy", 500}})
    profile.WriteInt("CViewParameters", key, value);
  Start();
  QWidget* frame = App().OnDeviceParameters()->window();
  EXPECT_EQ(frame->pos(), QPoint(0, 0));
  EXPECT_EQ(frame->size(), QSize(700, 500));
}

// The ratio stays 1200:706. A width of 1360 gives a height of about 800, a height of 600 gives a
// width of about 1020, and with a corner the larger relative change wins: 1700 gives 1000 high,
// while 800 high gives 1360 wide.
TEST(OverviewAspect, FollowsTheEdgeThatWasDragged) {
  struct Case {
    QSize before, after, expected;
  };
  const Case cases[] = {
      {{1200, 706}, {1360, 706}, {1360, 800}},   // left or right edge: height follows
      {{1200, 706}, {1200, 600}, {1020, 600}},   // top or bottom edge: width follows
      {{1200, 706}, {1700, 800}, {1700, 1000}},  // corner, wide: height follows
      {{1200, 706}, {1000, 800}, {1360, 800}},   // corner, tall: width follows
      {{1200, 706}, {1200, 706}, {1200, 706}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSchematicFrame::KeepAspect(c.before, c.after), c.expected)
        << c.after.width() << "x" << c.after.height();
}

// 1530 wide at 1200:706 gives about 900 high. The correction comes after the resize is processed,
// so the size is polled.
TEST_F(Frames, TheOverviewKeepsItsAspectWhenResized) {
  ProvideDataFiles();
  Start();
  Main().show();
  Main().resize(1530, Main().height());
  QTRY_COMPARE(Main().size(), QSize(1530, 900));
}

// Exit emits MainWindowClosed and closes the parameters frame. COM1 shows that the controller's
// settings were written, and c4 holds the fifth column's width of 600.
TEST_F(Frames, ClosingTheMainWindowClosesEveryFrameAndSavesTheSettings) {
  ProvideDataFiles();
  Start();
  App().OnDeviceParameters();
  bool ended = false;
  QObject::connect(&App(), &CMorvelApp::MainWindowClosed, [&] { ended = true; });
  Main().Action(CommandId::Exit)->trigger();
  EXPECT_TRUE(ended);
  EXPECT_EQ(App().ParametersView(), nullptr);
  EXPECT_EQ(IniProfile(ConfigFile()).GetString("ModbusCommunicationController", "ComPort", ""), "COM1");
  // The parameters view stored its columns as it closed.
  EXPECT_EQ(IniProfile(ConfigFile()).GetInt("CViewParameters", "c4", 0), 600);
}

}  // namespace
}  // namespace quenvar::test
