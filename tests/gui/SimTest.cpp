// The program against the real filter simulator over loopback TCP.

#include "GuiFixture.h"
#include "SimProcess.h"

#include "gui/CDlgEditParams.h"
#include "gui/CommandIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace quenvar::test {
namespace {

// Parameter numbers as the catalogue gives them, and the folders of the parameters view that hold
// them.
constexpr uint32_t kCtPrimaryCurrent = 310;  // rw, 1000 A from the factory
constexpr uint32_t kOperatingState = 20;     // ro
constexpr uint32_t kSetDeviceClock = 220;    // rw date and time
const QString kCurrentTransformers = QStringLiteral("Current transformers");
const QString kSerialInterface = QStringLiteral("Operation and serial interface");

// Starts the simulator on a free loopback port (port 0) and gives its endpoint to the program
// through connectTcp before Start.
class WithSimulator : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ProvideDataFiles();
    sim_ = std::make_unique<SimProcess>(std::vector<std::string>{"--tcp", "127.0.0.1:0"});
    AppOptions options;
    options.connectTcp = sim_->TcpEndpoint();
    Start(options);
  }
  // The program is ended first, then the simulator process.
  void TearDown() override {
    GuiFixture::TearDown();
    sim_.reset();
  }

  // Connect is expected to have finished connecting when trigger returns.
  CViewParameters* ConnectedView() {
    CViewParameters* view = App().OnDeviceParameters();
    FrameOf(view).Action(CommandId::Connect)->trigger();
    EXPECT_TRUE(App().Controller().IsConnected());
    return view;
  }
  std::unique_ptr<SimProcess> sim_;
};

TEST_F(WithSimulator, ConnectingTurnsTheCommandsRoundAndShowsLiveValues) {
  CViewParameters* view = App().OnDeviceParameters();
  CMainFrame& frame = FrameOf(view);
  SelectFolder(view, kCurrentTransformers);
  // Without a connection, values show "--".
  EXPECT_EQ(Value(view, kCtPrimaryCurrent), "--");

  frame.Action(CommandId::Connect)->trigger();
  ASSERT_TRUE(App().Controller().IsConnected()) << ::testing::PrintToString(Boxes().size());
  using namespace CommandId;
  for (int command : {Disconnect, DisconnectMenu, Refresh}) EXPECT_TRUE(Enabled(frame, command)) << command;
  for (int command : {Connect, ConnectMenu, CommandId::Settings, SettingsMenu})
    EXPECT_FALSE(Enabled(frame, command)) << command;
  EXPECT_EQ(PaneText(frame, StringId::StatusPaneConnection), "Connection established");
  EXPECT_EQ(PaneText(frame, StringId::StatusPaneTrigger), "No trigger");

  // Connecting reads the shown values, without a click.
  QTRY_COMPARE_WITH_TIMEOUT(Value(view, kCtPrimaryCurrent), QStringLiteral("1000"), 10000);
  SelectFolder(view, QStringLiteral("Device data"));
  // The device state is read without a selection being made, and the pane text changes once it is
  // known.
  QTRY_VERIFY_WITH_TIMEOUT(PaneText(frame, StringId::DeviceStateUnknown) != "Device state unknown", 10000);
  EXPECT_NE(Value(view, kOperatingState), "--");

  frame.Action(CommandId::Disconnect)->trigger();
  EXPECT_FALSE(App().Controller().IsConnected());
  EXPECT_TRUE(Enabled(frame, Connect));
  // After disconnecting, the values go back to "--", and no message box was recorded at any point.
  QTRY_COMPARE(Value(view, kOperatingState), QStringLiteral("--"));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WithSimulator, AnEditedValueShowsAtOnceAndReadsBackFromTheFilter) {
  CViewParameters* view = ConnectedView();
  SelectFolder(view, kCurrentTransformers);
  QTRY_COMPARE_WITH_TIMEOUT(Value(view, kCtPrimaryCurrent), QStringLiteral("1000"), 10000);

  WhenModal<CDlgEditParams>([](CDlgEditParams* dialog) {
    EXPECT_EQ(dialog->NameField()->text(), "CT primary current");
    EXPECT_FALSE(dialog->PcTimeButton()->isVisible());
    dialog->ValueBox()->setEditText("1500");
    dialog->accept();
  });
  // The accepted value shows at once, before anything is read back.
  view->EditRow(RowOf(view, kCtPrimaryCurrent));
  EXPECT_EQ(Value(view, kCtPrimaryCurrent), "1500");

  // Forget the value, then read it from the filter again.
  const uint8_t zero[4] = {};
  // Overwrites the document's copy with zero bytes of the parameter's type, so that only a fresh
  // read can bring 1500 back and show that the write reached the filter.
  App().DocParameters()->SetValue(kCtPrimaryCurrent, App().Catalogue().GetParameter(kCtPrimaryCurrent).dataType, zero);
  App().DocParameters()->UpdateAllViews(0);
  EXPECT_EQ(Value(view, kCtPrimaryCurrent), "0");
  FrameOf(view).Action(CommandId::Refresh)->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(Value(view, kCtPrimaryCurrent), QStringLiteral("1500"), 10000);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WithSimulator, OnlyWritableParametersOpenTheEditDialog) {
  CViewParameters* view = ConnectedView();
  SelectFolder(view, QStringLiteral("Device data"));
  // A dialog would be modal: EditRow returns only after it has been handled.
  int opened = 0;
  // Any QDialog counts here, so a dialog of any kind opened for the first three rows would show
  // up.
  WhenModal<QDialog>([&](QDialog* dialog) {
    ++opened;
    dialog->reject();
  });
  // Read-only and constant rows, and the missing row -1, open nothing. Only the rw row 200 in the
  // serial folder does.
  view->EditRow(RowOf(view, kOperatingState));  // ro
  view->EditRow(RowOf(view, 1));                // const
  view->EditRow(-1);                            // no row
  EXPECT_EQ(opened, 0);
  SelectFolder(view, kSerialInterface);
  view->EditRow(RowOf(view, 200));  // rw
  EXPECT_EQ(opened, 1);
}

TEST_F(WithSimulator, DateAndTimeTakeThePcClockAndRefuseNonsense) {
  CViewParameters* view = ConnectedView();
  SelectFolder(view, kSerialInterface);
  ASSERT_GE(RowOf(view, kSetDeviceClock), 0);
  QString filled;
  WhenModal<CDlgEditParams>([&](CDlgEditParams* dialog) {
    EXPECT_TRUE(dialog->PcTimeButton()->isVisible());
    dialog->ValueBox()->setEditText("next tuesday");
    dialog->accept();
    // Accepting text that cannot be read as a date is refused with a box, and the dialog stays
    // open for another try.
    EXPECT_TRUE(dialog->isVisible());  // refused, still open
    QTest::mouseClick(dialog->PcTimeButton(), Qt::LeftButton);
    filled = dialog->ValueBox()->currentText();
    dialog->accept();
  });
  view->EditRow(RowOf(view, kSetDeviceClock));
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(filled).hasMatch())
      << filled.toStdString();
  // The folder's write-only parameter (210) is never read, so the refusal is the only box.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "The text \"next tuesday\" is not valid for parameter 220.");
  // Only the date part (the first 10 characters) is compared between the view and the filled text.
  EXPECT_EQ(Value(view, kSetDeviceClock).left(10), filled.left(10));
}

TEST_F(WithSimulator, ALostConnectionReportsAndTurnsTheCommandsBack) {
  CViewParameters* view = ConnectedView();
  SelectFolder(view, kCurrentTransformers);
  QTRY_COMPARE_WITH_TIMEOUT(Value(view, kCtPrimaryCurrent), QStringLiteral("1000"), 10000);
  // With the simulator gone, the read that Refresh starts fails, and the program must notice the
  // lost connection, which may take up to 30 s.
  sim_->Kill();
  FrameOf(view).Action(CommandId::Refresh)->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!App().Controller().IsConnected(), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(Value(view, kCtPrimaryCurrent), QStringLiteral("--"), 10000);
  EXPECT_TRUE(Enabled(FrameOf(view), CommandId::Connect));
  EXPECT_FALSE(Enabled(FrameOf(view), CommandId::Refresh));
  EXPECT_EQ(PaneText(FrameOf(view), StringId::StatusPaneConnection), "No connection");
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  // The first box reports the failed read under the caption "Read parameter".
  EXPECT_EQ(boxes[0].caption, "Read parameter");
}

using Unreachable = GuiFixture;

TEST_F(Unreachable, AFailedConnectGivesTheControllersMessageAndTheProgramStaysUsable) {
  ProvideDataFiles();
  struct Case {
    const char* name;
    std::function<void(CControllerModbus&)> configure;
  };
  const Case cases[] = {
      {"closed TCP port", [](CControllerModbus& c) { c.SetHost("127.0.0.1:1"); }},
      {"missing serial port", [](CControllerModbus& c) { c.SetSerial("ttyQuenvarMissing0", 38400, 8, 1, "N"); }},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded boxes are cleared, so that each case counts only its own.
    prompter_.Clear();
    c.configure(App().Controller());
    Main().Action(CommandId::Connect)->trigger();
    EXPECT_EQ(App().Controller().GetState(), CControllerModbus::StateFailed);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, PromptIcon::Error);
    EXPECT_FALSE(Boxes()[0].text.empty());
    EXPECT_TRUE(Enabled(Main(), CommandId::Connect));
    EXPECT_TRUE(Enabled(Main(), CommandId::Settings));
    // The parameters view can still be opened after the failure.
    EXPECT_NE(App().OnDeviceParameters(), nullptr);
  }
}

TEST_F(Unreachable, AnEditWithoutConnectionEndsInTheModbusErrorBox) {
  ProvideDataFiles();
  Start();
  CViewParameters* view = App().OnDeviceParameters();
  SelectFolder(view, kCurrentTransformers);
  WhenModal<CDlgEditParams>([](CDlgEditParams* dialog) {
    dialog->ValueBox()->setEditText("1200");
    dialog->accept();
  });
  // The edit dialog opens even without a connection, and the write then fails with a single
  // "Modbus error" box that has an empty caption.
  view->EditRow(RowOf(view, kCtPrimaryCurrent));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Modbus error");
  EXPECT_EQ(Boxes()[0].caption, "");
  // The typed 1200 is not shown after the failed write.
  EXPECT_EQ(Value(view, kCtPrimaryCurrent), "--");
}

}  // namespace
}  // namespace quenvar::test
