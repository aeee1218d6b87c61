// The controller, its worker, the jobs and the parameters document against the real
// simulator process, over TCP and RTU.
#include "SimProcess.h"
#include "comm/CControllerModbus.h"
#include "comm/CJobNotify.h"
#include "comm/CJobUpdateVisibleParameter.h"
#include "comm/CJobWriteParameter.h"
#include "comm/DeviceIdentification.h"
#include "params/CDeviceTexts.h"
#include "params/CDocParameters.h"
#include "params/CParameterManager.h"
#include "platform/QueuedUiPost.h"
#include "platform/ScriptedPrompter.h"
#include "platform/Strings.h"

#include <future>
#include <gtest/gtest.h>

using namespace quenvar;
using namespace quenvar::test;
using namespace std::chrono_literals;

namespace {

// Each test runs once per line type, chosen by the test parameter.
enum class Line { Tcp, Rtu };

class ControllerSimTest : public ::testing::TestWithParam<Line> {
 protected:
  // Each test gets a fresh catalogue, controller and document, with the worker already running.
  // The simulator is started later by StartSim, because some tests pass it options.
  void SetUp() override {
    catalogue_.SetLanguage(kLanguageEnglish);
    ASSERT_TRUE(catalogue_.Load(QUENVAR_SOURCE_DIR "/data/Parameters.ini"));
    controller_ = std::make_unique<CControllerModbus>(catalogue_, ui_, prompter_);
    document_ = std::make_unique<CDocParameters>(catalogue_, *controller_);
    // OnNewDocument gives the document a zero value for each catalogue parameter before any job
    // writes into it.
    document_->OnNewDocument();
    controller_->StartWorker();
  }
  void TearDown() override {
    controller_.reset();  // the worker ends before the document its jobs write into
    document_.reset();
  }

  // Starts a simulator with extra options and points the controller at it.
  void StartSim(std::vector<std::string> options = {}) {
    // The line flag always goes first. For TCP a listen endpoint follows it, and any caller
    // options come after both.
    options.insert(options.begin(), GetParam() == Line::Tcp ? "--tcp" : "--rtu");
    if (GetParam() == Line::Tcp) options.insert(options.begin() + 1, "127.0.0.1:0");
    sim_ = std::make_unique<SimProcess>(options);
    // The controller uses the endpoint or serial path the simulator reports, so each test talks to
    // its own process.
    if (GetParam() == Line::Tcp)
      controller_->SetHost(sim_->TcpEndpoint());
    else
      controller_->SetSerial(sim_->RtuPath(), 38400, 8, 1, "N");
  }

  // Waits until the worker has run every job queued so far in the parameter queue.
  bool Drain() {
    // The promise is held by shared_ptr so the callback copy inside the job can still reach it if
    // the wait below gives up first.
    auto done = std::make_shared<std::promise<bool>>();
    auto result = done->get_future();
    std::unique_ptr<CJobAbstract> marker =
        std::make_unique<CJobNotify>([done](bool executed) { done->set_value(executed); });
    // The marker goes on the parameter queue behind the jobs already there. Drain fails if the
    // queue refuses it, if it does not run within 30 s, or if the callback reports it was not
    // executed.
    if (!controller_->AddParameterJob(marker)) return false;
    return result.wait_for(30s) == std::future_status::ready && result.get();
  }

  std::string Text(uint32_t id) { return document_->GetValue(id).ToText(catalogue_); }

  CParameterManager catalogue_;
  QueuedUiPost ui_;
  ScriptedPrompter prompter_;
  std::unique_ptr<CControllerModbus> controller_;
  std::unique_ptr<CDocParameters> document_;
  std::unique_ptr<SimProcess> sim_;
};

// Two rounds check that after Disconnect a second Connect works again and live values arrive. Any
// prompt text from a failed connect is printed with the failure.
TEST_P(ControllerSimTest, ConnectReadLiveValuesDisconnectReconnect) {
  StartSim();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(controller_->Connect()) << (prompter_.Calls().empty() ? "" : prompter_.Calls()[0].text);
    for (uint32_t id : {100u, 110u, 20u, 8u, 300u}) document_->AddVisibleParameter(id);
    document_->RequestVisibleUpdate();
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(prompter_.Calls().empty());
    // These ranges only check that real simulator values replaced the document's initial zeros.
    const double frequency = document_->GetValue(100).GetAsDouble();
    EXPECT_GT(frequency, 49.0);
    EXPECT_LT(frequency, 51.0);
    EXPECT_GT(document_->GetValue(110).GetAsDouble(), 200.0);
    EXPECT_NE(Text(20), "-error-");
    // The device text is expected to be filled once a connection has been made.
    EXPECT_FALSE(CDeviceTexts::DeviceText80().empty());
    controller_->Disconnect();
    EXPECT_FALSE(controller_->IsConnected());
  }
}

TEST_P(ControllerSimTest, WrittenValuesReadBack) {
  StartSim();
  ASSERT_TRUE(controller_->Connect());
  struct Case {
    uint32_t id;
    const char* text;
  } cases[] = {{401, "0,85"}, {202, "terminal strip"}, {240, "192.168.10.20"}, {231, "19200"}};
  for (const Case& c : cases) {
    CParameterValue value(c.id, catalogue_.GetParameter(c.id).dataType);
    ASSERT_TRUE(value.SetFromText(catalogue_, c.text)) << c.id;
    std::unique_ptr<CJobAbstract> write = std::make_unique<CJobWriteParameter>(value);
    // The write goes to the measurement queue and the read-back to the parameter queue, so Drain's
    // marker on the parameter queue waits for both.
    ASSERT_TRUE(controller_->AddMeasurementJob(write));
    std::unique_ptr<CJobAbstract> read =
        std::make_unique<CJobUpdateVisibleParameter>(*document_, c.id, value);
    ASSERT_TRUE(controller_->AddParameterJob(read));  // runs after the write: lower priority
    ASSERT_TRUE(Drain());
    EXPECT_EQ(Text(c.id), c.text);
  }
  EXPECT_TRUE(prompter_.Calls().empty());
}

// A write to 100 and a read of 210 must each give their own prompt, in queue order (the write
// first), without dropping the connection.
TEST_P(ControllerSimTest, AccessRulesShowTheirMessages) {
  StartSim();
  ASSERT_TRUE(controller_->Connect());
  std::unique_ptr<CJobAbstract> writeReadOnly = std::make_unique<CJobWriteParameter>(CParameterValue(100, 8));
  ASSERT_TRUE(controller_->AddMeasurementJob(writeReadOnly));
  std::unique_ptr<CJobAbstract> readWriteOnly =
      std::make_unique<CJobUpdateVisibleParameter>(*document_, 210, CParameterValue(210, 5));
  ASSERT_TRUE(controller_->AddParameterJob(readWriteOnly));
  ASSERT_TRUE(Drain());
  const auto calls = prompter_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "No write access to this parameter.");
  EXPECT_EQ(calls[0].caption, "Error writing parameter: 100");
  EXPECT_EQ(calls[1].text, "Illegal Data Value exception response");
  EXPECT_EQ(calls[1].caption, "Read parameter");
  EXPECT_TRUE(controller_->IsConnected());
}

TEST_P(ControllerSimTest, ExceptionReplyThrowsWithoutDisconnecting) {
  const uint32_t address = catalogue_.GetParameter(100).modbusAddress;
  // The simulator answers reads at parameter 100's Modbus address with an exception. ReadParameter
  // must throw CModbusException with the matching code and text, and must not disconnect.
  StartSim({"--exception", std::to_string(address) + ":2"});
  ASSERT_TRUE(controller_->Connect());
  try {
    controller_->ReadParameter(100);
    FAIL() << "no exception";
  } catch (const CModbusException& e) {
    EXPECT_EQ(e.Code(), 162);
    EXPECT_EQ(e.Message(), "Illegal Data Address exception response");
  }
  EXPECT_TRUE(controller_->IsConnected());
  // Another parameter still reads afterwards, which shows the exception affected only that one
  // request.
  EXPECT_NO_THROW(controller_->ReadParameter(110));
}

TEST_P(ControllerSimTest, SimulatorThatDropsEveryReply) {
  // With every reply dropped, RTU fails as early as Connect. TCP connects, and the first read
  // times out instead.
  StartSim({"--drop-every", "1"});
  if (GetParam() == Line::Rtu) {
    // The connection check itself gets no reply: the state stays disconnected, with a message.
    EXPECT_FALSE(controller_->Connect());
    ASSERT_EQ(prompter_.Calls().size(), 1u);
    EXPECT_EQ(prompter_.Calls()[0].text, "Reply time-out");
    EXPECT_EQ(prompter_.Calls()[0].caption, "Modbus error");
    return;
  }
  ASSERT_TRUE(controller_->Connect());
  // Earlier UI messages are discarded, so the scan below sees only what follows the time-out.
  ui_.Drain();
  document_->AddVisibleParameter(100);
  document_->RequestVisibleUpdate();
  // Drain's result is ignored here. Up to 30 s are then allowed for the time-out prompt to appear.
  Drain();  // the marker is dropped with the queue when the time-out disconnects
  for (int i = 0; i < 30000 && prompter_.Calls().empty(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(prompter_.Calls().size(), 1u);
  EXPECT_EQ(prompter_.Calls()[0].text, "Reply time-out");
  EXPECT_FALSE(controller_->IsConnected());
  // The disconnect must also reach the UI as a ConnectionState message whose first value is 0.
  bool sawDisconnect = false;
  for (const auto& m : ui_.Drain())
    sawDisconnect |= m.message == UiMessage::ConnectionState && m.first == 0;
  EXPECT_TRUE(sawDisconnect);
}

TEST_P(ControllerSimTest, SimulatorKilledInTheMiddleOfAJob) {
  // Each reply is delayed 300 ms, so after 100 ms the read is still waiting when the process is
  // killed.
  StartSim({"--delay", "300"});
  ASSERT_TRUE(controller_->Connect());
  document_->AddVisibleParameter(100);
  document_->RequestVisibleUpdate();
  std::this_thread::sleep_for(100ms);  // the job is now waiting for its reply
  sim_->Kill();
  // Both the disconnect and the prompt are polled for up to 30 s, since the worker notices the
  // loss on its own thread.
  for (int i = 0; i < 30000 && controller_->IsConnected(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(controller_->IsConnected());
  for (int i = 0; i < 30000 && prompter_.Calls().empty(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(prompter_.Calls().empty());
  EXPECT_EQ(prompter_.Calls()[0].caption, "Read parameter");
  // The program stays usable: a new simulator, a new connection.
  prompter_.Clear();
  // StartSim points the controller at the new process before Connect.
  StartSim();
  EXPECT_TRUE(controller_->Connect());
  EXPECT_NO_THROW(controller_->ReadParameter(100));
}

TEST_P(ControllerSimTest, DisconnectWhileAJobWaitsForASlowReply) {
  // The reply takes 1500 ms, and the disconnect is requested after 200 ms while that exchange is
  // still running.
  StartSim({"--delay", "1500"});
  ASSERT_TRUE(controller_->Connect());
  document_->AddVisibleParameter(100);
  document_->RequestVisibleUpdate();
  std::this_thread::sleep_for(200ms);
  controller_->Disconnect();  // returns although the reply is still on its way
  EXPECT_FALSE(controller_->IsConnected());
  EXPECT_TRUE(controller_->Connect());  // the slow exchange ends first; the line is free again
}

// Device identification and file records are read directly through the controller, not through
// queued jobs.
TEST_P(ControllerSimTest, IdentificationAndFileRecords) {
  StartSim();
  ASSERT_TRUE(controller_->Connect());
  // The buffer is zeroed and sized by DeviceIdentification::kBufferSize, so Parse reads a
  // fixed-size area.
  uint8_t buffer[DeviceIdentification::kBufferSize] = {};
  controller_->ReadDeviceIdentification(buffer);
  const DeviceIdentification id = DeviceIdentification::Parse(buffer);
  EXPECT_EQ(id.vendorName, "Dravenhof");
  EXPECT_EQ(id.productCode, "AHF-400");
  EXPECT_EQ(id.revision, "2.14");
  uint8_t record[200] = {};
  controller_->ReadFileRecord(2, 0, 100, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 1), ";");  // the catalogue text starts
}

// The 50 ms reply delay keeps the worker slow, so the measurement queue fills up while jobs are
// added.
TEST_P(ControllerSimTest, QueuesRefuseWhenFullAndWhileDisconnected) {
  StartSim({"--delay", "50"});
  std::unique_ptr<CJobAbstract> early = std::make_unique<CJobWriteParameter>(CParameterValue(401, 8));
  // Before Connect, a job is refused outright.
  EXPECT_FALSE(controller_->AddMeasurementJob(early));
  ASSERT_TRUE(controller_->Connect());
  int accepted = 0;
  for (int i = 0; i < 120; ++i) {
    std::unique_ptr<CJobAbstract> job = std::make_unique<CJobWriteParameter>(CParameterValue(401, 8));
    accepted += controller_->AddMeasurementJob(job) ? 1 : 0;
  }
  // Of 120 offers, acceptance must stop between 100 and 109, showing that the queue has a limit.
  EXPECT_GE(accepted, 100);  // the worker may have taken one or two meanwhile
  EXPECT_LT(accepted, 110);
  // Disconnect leaves the measurement queue empty.
  controller_->Disconnect();
  EXPECT_TRUE(controller_->IsMeasurementQueueEmpty());
}

// The name generator gives each instance a readable Tcp or Rtu suffix.
INSTANTIATE_TEST_SUITE_P(BothLines, ControllerSimTest, ::testing::Values(Line::Tcp, Line::Rtu),
                         [](const auto& info) { return info.param == Line::Tcp ? "Tcp" : "Rtu"; });

}  // namespace
