/*
 * Drives CControllerModbus through ControllerFixture, whose FakeMaster answers from a FakeFilter's
 * registers and coils and can fail, delay or hold replies. Tests cover the connection states
 * posted to the UI, the three job queues with their capacities and order, and which Modbus errors
 * throw or disconnect. They also cover how typed values map onto 16-bit registers and the access
 * checks in jobs, with their message boxes in English and German. The rest covers how the worker
 * thread and UI-thread calls share one connection. Tests connect first, start the worker only when
 * jobs should run, and use WaitIdle to know the queues have drained.
 */
#include "ControllerFixture.h"

#include "comm/CJobUpdateVisibleParameter.h"
#include "comm/CJobWriteParameter.h"
#include "params/CDeviceTexts.h"

#include <mutex>
#include <vector>

using namespace quenvar;
using namespace quenvar::test;
using namespace std::chrono_literals;

namespace {

// Notes its name in a shared list when executed.
class RecordingJob : public CJobAbstract {
 public:
  // Execute runs on the worker thread, so the log is guarded by the test's mutex, which the test
  // also takes before reading the log.
  RecordingJob(std::vector<std::string>& log, std::mutex& mutex, std::string name)
      : log_(log), mutex_(mutex), name_(std::move(name)) {}
  void Execute(CControllerModbus&) override {
    std::lock_guard lock(mutex_);
    log_.push_back(name_);
  }

 private:
  std::vector<std::string>& log_;
  std::mutex& mutex_;
  std::string name_;
};

// Drain empties the whole UI queue, so other messages are dropped and a later call sees only what
// was posted since.
std::vector<uint32_t> States(QueuedUiPost& ui) {
  std::vector<uint32_t> states;
  for (const auto& m : ui.Drain())
    if (m.message == UiMessage::ConnectionState) states.push_back(static_cast<uint32_t>(m.first));
  return states;
}

class ControllerTest : public ControllerFixture {};

TEST_F(ControllerTest, ConnectDisconnectAndReconnect) {
  EXPECT_TRUE(controller_->Connect());
  EXPECT_TRUE(controller_->IsConnected());
  controller_->Disconnect();
  EXPECT_EQ(controller_->GetState(), CControllerModbus::StateDisconnected);
  EXPECT_FALSE(filter_.masterAlive);  // deleted on disconnect
  EXPECT_TRUE(controller_->Connect());
  // Each Connect posts 0 and then 1, and Disconnect posts 0, which gives the five states of two
  // connects around one disconnect.
  EXPECT_EQ(States(ui_), (std::vector<uint32_t>{0, 1, 0, 0, 1}));

  controller_->protocol = 5;  // neither protocol: nothing is opened
  EXPECT_FALSE(controller_->Connect());
  EXPECT_TRUE(prompter_.Calls().empty());
}

TEST_F(ControllerTest, QueuesRefuseWhileDisconnectedOrFull) {
  std::vector<std::string> log;
  std::mutex mutex;
  auto job = [&] { return std::unique_ptr<CJobAbstract>(new RecordingJob(log, mutex, "x")); };
  std::unique_ptr<CJobAbstract> refused = job();
  // A refused add leaves the job with the caller, so the unique_ptr is still set.
  EXPECT_FALSE(controller_->AddParameterJob(refused));
  EXPECT_NE(refused, nullptr);  // still the caller's

  ASSERT_TRUE(controller_->Connect());  // no worker yet: jobs stay queued
  struct Case {
    bool (CControllerModbus::*add)(std::unique_ptr<CJobAbstract>&);
    std::size_t capacity;
  } cases[] = {{&CControllerModbus::AddParameterJob, 400},
               {&CControllerModbus::AddMeasurementJob, 100},
               {&CControllerModbus::AddPriorityJob, 50}};
  // The parameter, measurement and priority queues hold 400, 100 and 50 jobs. The next add is
  // refused, and the job again stays with the caller.
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.capacity; ++i) {
      auto j = job();
      ASSERT_TRUE(((*controller_).*c.add)(j)) << i;
    }
    auto last = job();
    EXPECT_FALSE(((*controller_).*c.add)(last)) << c.capacity;
    EXPECT_NE(last, nullptr);
  }
}

TEST_F(ControllerTest, PriorityQueueRunsFirstThenMeasurementThenParameter) {
  std::vector<std::string> log;
  std::mutex mutex;
  ASSERT_TRUE(controller_->Connect());
  auto add = [&](bool (CControllerModbus::*fn)(std::unique_ptr<CJobAbstract>&), std::string name) {
    std::unique_ptr<CJobAbstract> j(new RecordingJob(log, mutex, std::move(name)));
    ASSERT_TRUE(((*controller_).*fn)(j));
  };
  add(&CControllerModbus::AddParameterJob, "p1");
  add(&CControllerModbus::AddMeasurementJob, "m1");
  add(&CControllerModbus::AddParameterJob, "p2");
  add(&CControllerModbus::AddPriorityJob, "x1");
  add(&CControllerModbus::AddMeasurementJob, "m2");
  add(&CControllerModbus::AddPriorityJob, "x2");
  // Every job is queued before the worker starts, so the log shows the priorities alone: priority
  // before measurement before parameter, and first in, first out inside each queue.
  controller_->StartWorker();
  ASSERT_TRUE(WaitIdle());
  std::lock_guard lock(mutex);
  EXPECT_EQ(log, (std::vector<std::string>{"x1", "x2", "m1", "m2", "p1", "p2"}));
}

TEST_F(ControllerTest, FailureRule) {
  struct Case {
    int code;
    bool throws;
    bool disconnects;
  } cases[] = {
      {MbusResult::IoError, true, true},         {MbusResult::ConnectionClosed, true, true},
      {MbusResult::ReplyTimeout, true, true},    {MbusResult::InvalidReply, false, false},
      {MbusResult::ChecksumError, true, false},  {MbusResult::IllegalDataAddress, true, false},
      {MbusResult::IllegalArgument, true, false},
      {MbusResult::ExceptionClass + 0x40, true, false},  // a device's own exception code
  };
  for (const Case& c : cases) {
    // Reconnects each round because the case before may have disconnected, and drains the UI queue
    // so only this case's states are counted.
    ASSERT_TRUE(controller_->Connect());
    ui_.Drain();
    {
      std::lock_guard lock(filter_.mutex);
      filter_.failNext = c.code;
      filter_.failCount = 1;
    }
    int thrown = 0;
    try {
      controller_->ReadParameter(100);
    } catch (const CModbusException& e) {
      thrown = e.Code();
      EXPECT_EQ(e.Message(), MbusMasterFunctions::GetErrorText(c.code));
    }
    // I/O error, closed connection and reply time-out throw and disconnect, posting state 0. An
    // invalid reply neither throws nor disconnects. Checksum errors and exception responses,
    // including a device's own code, throw but keep the connection.
    EXPECT_EQ(thrown, c.throws ? c.code : 0) << c.code;
    EXPECT_EQ(controller_->IsConnected(), !c.disconnects) << c.code;
    EXPECT_EQ(States(ui_), c.disconnects ? std::vector<uint32_t>{0} : std::vector<uint32_t>{}) << c.code;
  }
}

TEST_F(ControllerTest, TypedReadsAndWritesFollowTheRegisterLayout) {
  ASSERT_TRUE(controller_->Connect());
  {
    std::lock_guard lock(filter_.mutex);
    // Registers are indexed one below the catalogue address. Parameter 100 at address 1000 uses
    // registers 999 and 1000, and parameter 20 at address 39 uses register 38.
    filter_.registers[999] = 0x0000;  // 50.0f, low half first
    filter_.registers[1000] = 0x4248;
    filter_.registers[38] = 1;
    const char text[] = "Betrieb";
    // Address 80 holds text two characters per register, high byte first, in registers 79 to 82.
    // The seventh character 'b' shares the last register with a 0 byte.
    for (int i = 0; i < 4; ++i)
      filter_.registers[79 + i] = static_cast<uint16_t>(text[2 * i] << 8 | (2 * i + 1 < 7 ? text[2 * i + 1] : 0));
  }
  EXPECT_EQ(controller_->ReadParameter(100).GetDouble(), 50.0);
  EXPECT_EQ(controller_->ReadParameter(20).GetInt32(), 1);
  controller_->ReadParameter(8);
  EXPECT_EQ(CDeviceTexts::DeviceText80(), "Betrieb");

  CParameterValue baud(231, DataType::UInt32);
  baud.value.SetInt64(115200);
  controller_->WriteParameter(baud);
  // 115200 is 0x1C200. Its low word 0xC200 goes to the register below the address, and its high
  // word 1 goes to the register at it.
  EXPECT_EQ(filter_.registers[2061], 115200 & 0xFFFF);
  EXPECT_EQ(filter_.registers[2062], 115200 >> 16);
  EXPECT_EQ(controller_->ReadValue(2062, DataType::UInt32).GetInt64(), 115200);

  controller_->WriteValue(60, DataType::Coil, 1);
  // Coils are indexed one below their address as well, so address 60 is coils[59].
  EXPECT_TRUE(filter_.coils[59]);
  controller_->WriteValue(2020, DataType::Float, 1);  // not supported: a box, nothing written
  ASSERT_EQ(prompter_.Calls().size(), 1u);
  EXPECT_EQ(prompter_.Calls()[0].text, "Data type not supported. ");
  EXPECT_EQ(prompter_.Calls()[0].caption, "Modbus error");
  // Unlike WriteValue, WriteRawValue throws for a type it cannot write.
  EXPECT_THROW(controller_->WriteRawValue(2020, DataType::NoValue, 1), CModbusException);
}

TEST_F(ControllerTest, AccessRulesAndTheJobsMessages) {
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  struct Case {
    std::unique_ptr<CJobAbstract> job;
    const char* text;
    const char* caption;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<CJobUpdateVisibleParameter>(*document_, 210, CParameterValue(210, 5)),
                   "Illegal Data Value exception response", "Read parameter"});
  cases.push_back({std::make_unique<CJobUpdateVisibleParameter>(*document_, 300, CParameterValue(300, 2)),
                   "Illegal Data Value exception response", "Read parameter"});  // "RW" unknown
  cases.push_back({std::make_unique<CJobWriteParameter>(CParameterValue(100, 8)),
                   "No write access to this parameter.", "Error writing parameter: 100"});
  cases.push_back({std::make_unique<CJobWriteParameter>(CParameterValue(1, 7)),
                   "No write access to this parameter.", "Error writing parameter: 1"});
  cases.push_back({std::make_unique<CJobUpdateVisibleParameter>(*document_, 999, CParameterValue(999, 5)),
                   "Parameter not found: 999", "Read parameter"});
  // Each job runs alone between prompter_.Clear and WaitIdle, so exactly one box belongs to it. ro
  // and const parameters refuse writes, and an id outside the catalogue is reported as not found.
  for (Case& c : cases) {
    prompter_.Clear();
    ASSERT_TRUE(controller_->AddParameterJob(c.job));
    ASSERT_TRUE(WaitIdle());
    const auto calls = prompter_.Calls();
    ASSERT_EQ(calls.size(), 1u) << c.text;
    EXPECT_EQ(calls[0].text, c.text);
    EXPECT_EQ(calls[0].caption, c.caption);
    EXPECT_EQ(calls[0].icon, PromptIcon::Error);
  }
  EXPECT_TRUE(controller_->IsConnected());  // access failures never disconnect
  EXPECT_EQ(filter_.exchanges, 0);          // and never reach the filter
}

TEST_F(ControllerTest, GermanMessages) {
  controller_->SetLanguage(kLanguageGerman);
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  std::unique_ptr<CJobAbstract> job = std::make_unique<CJobWriteParameter>(CParameterValue(100, 8));
  ASSERT_TRUE(controller_->AddMeasurementJob(job));
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(prompter_.Calls().size(), 1u);
  // The same access failure from the measurement queue produces the German texts once SetLanguage
  // has chosen German.
  EXPECT_EQ(prompter_.Calls()[0].text, "Kein Schreibzugriff für aktuellen Parameter.");
  EXPECT_EQ(prompter_.Calls()[0].caption, "Fehler beim Schreiben von Parameter: 100");
}

TEST_F(ControllerTest, DisconnectWhileAJobWaitsForASlowReply) {
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  // While hold is set, the fake filter keeps the exchange open, so the job stays inside it until
  // the test releases it.
  filter_.hold = true;  // the reply does not come until the test says so
  document_->AddVisibleParameter(100);
  document_->RequestVisibleUpdate();
  for (int i = 0; i < 5000 && filter_.inExchange == 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(filter_.inExchange, 1);

  controller_->Disconnect();  // gives up waiting after its time-out, never blocks on the reply
  EXPECT_EQ(filter_.inExchange, 1);
  EXPECT_FALSE(controller_->IsConnected());
  EXPECT_TRUE(filter_.masterAlive);  // still in use by the job: not deleted under it
  filter_.hold = false;
  for (int i = 0; i < 5000 && filter_.masterAlive; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(filter_.masterAlive);  // released when the job let go

  EXPECT_TRUE(controller_->Connect());
  // Registers 999 and 1000 were never set, so reading 0.0 shows that the new connection works.
  EXPECT_EQ(controller_->ReadParameter(100).GetDouble(), 0.0);
}

TEST_F(ControllerTest, UiThreadOperationsWaitForTheWorkersExchange) {
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  // Twenty milliseconds per exchange makes the worker's exchanges and this thread's reads overlap
  // in time, so each read has to wait its turn.
  filter_.delayMs = 20;
  for (int i = 0; i < 20; ++i) document_->AddVisibleParameter(100);
  document_->AddVisibleParameter(20);
  for (int round = 0; round < 10; ++round) {
    document_->RequestVisibleUpdate();
    controller_->ReadParameter(20);  // interleaves with the jobs, one exchange at a time
  }
  ASSERT_TRUE(WaitIdle());
  // The total includes the ten direct reads of parameter 20; the update rounds account for the
  // rest.
  EXPECT_EQ(filter_.exchanges, 30);
}

TEST_F(ControllerTest, UpdateJobStoresTheValueAndTellsTheViews) {
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  {
    std::lock_guard lock(filter_.mutex);
    filter_.registers[38] = 1;
  }
  ui_.Drain();
  document_->AddVisibleParameter(20);
  document_->RequestVisibleUpdate();
  // The job posts DocumentUpdate with the document as first parameter and the parameter id 20 as
  // hint. Register 38 holding 1 reads as the second text, Running.
  const auto message = ui_.Next(3000ms);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->message, UiMessage::DocumentUpdate);
  EXPECT_EQ(message->first, reinterpret_cast<uintptr_t>(document_.get()));
  EXPECT_EQ(message->second, 20u);
  EXPECT_EQ(document_->GetValue(20).ToText(*catalogue_), "Running");
}

TEST_F(ControllerTest, IoFailureInAJobDisconnects) {
  ASSERT_TRUE(controller_->Connect());
  controller_->StartWorker();
  {
    std::lock_guard lock(filter_.mutex);
    filter_.failNext = MbusResult::ReplyTimeout;
    filter_.failCount = 1;
  }
  ui_.Drain();
  document_->AddVisibleParameter(100);
  document_->RequestVisibleUpdate();
  ASSERT_TRUE(WaitIdle());
  // The job's disconnect makes the idle marker be refused, so WaitIdle only waits for the exchange
  // to end. The error box may come later, hence this wait for it.
  for (int i = 0; i < 5000 && prompter_.Calls().empty(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(controller_->IsConnected());
  EXPECT_EQ(States(ui_), std::vector<uint32_t>{0});
  ASSERT_EQ(prompter_.Calls().size(), 1u);
  EXPECT_EQ(prompter_.Calls()[0].text, "Reply time-out");
}

}  // namespace
