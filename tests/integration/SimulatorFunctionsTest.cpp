// Our own master against the real simulator process, over TCP and over RTU on a
// pseudo-terminal: every function the program uses, the identification, the file records of
// catalogue and event log, and a whole trace recording.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>

#include "SimMaster.h"
#include "sim/EventLineLayout.h"
#include "TestSupport.h"

namespace quenvar::test {
namespace {

constexpr int kUnit = 1;

class SimulatorFunctions : public ::testing::TestWithParam<Transport> {
 protected:
  static void SetUpTestSuite() { sim_ = new SimProcess({"--tcp", "0", "--rtu", "--trace-pause", "150"}); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    master_ = OpenMaster(*sim_, GetParam());
    ASSERT_TRUE(master_);
  }

  static SimProcess* sim_;
  std::unique_ptr<MbusMasterFunctions> master_;
};

SimProcess* SimulatorFunctions::sim_ = nullptr;

TEST_P(SimulatorFunctions, ReadsLiveValuesAndTheConnectionCheck) {
  // Measured values 100-108: frequency, THDi, DPF, DC link, ... as floats.
  std::array<float, 9> values{};
  ASSERT_EQ(master_->ReadHoldingFloats(kUnit, 1000, values), 0);
  EXPECT_NEAR(values[0], 50, 0.1);
  EXPECT_GT(values[1], 0);
  EXPECT_LT(values[1], 10);
  EXPECT_GT(values[2], 0.9);
  EXPECT_NEAR(values[3], 700, 5);
  std::array<float, 3> voltages{};
  ASSERT_EQ(master_->ReadHoldingFloats(kUnit, 1020, voltages), 0);
  for (const float voltage : voltages) EXPECT_NEAR(voltage, 230, 8);
  // Operating state, 16-bit enumerated: Running.
  EXPECT_EQ(ReadWord(*master_, kUnit, 39), 2);

  std::array<std::int32_t, 1> check{-1};
  EXPECT_EQ(master_->ReadInputLongs(kUnit, 10, check), 0);
  EXPECT_GE(check[0], 0);
  // The largest read the protocol allows.
  std::array<std::uint16_t, 125> many{};
  EXPECT_EQ(master_->ReadHoldingRegisters(kUnit, 1000, many), 0);
}

TEST_P(SimulatorFunctions, WritesAreKeptAndRefusalsComeAsExceptions) {
  const float limit = GetParam() == Transport::Tcp ? 0.93f : 0.94f;
  ASSERT_EQ(master_->WriteFloats(kUnit, 2402, std::span(&limit, 1)), 0);
  float read = 0;
  ASSERT_EQ(master_->ReadHoldingFloats(kUnit, 2402, std::span(&read, 1)), 0);
  EXPECT_EQ(read, limit);

  const std::int32_t address = GetParam() == Transport::Tcp ? 0x0A000001 : 0x0A000002;
  ASSERT_EQ(master_->WriteLongs(kUnit, 2080, std::span(&address, 1)), 0);
  std::int32_t back = 0;
  ASSERT_EQ(master_->ReadHoldingLongs(kUnit, 2080, std::span(&back, 1)), 0);
  EXPECT_EQ(back, address);

  ASSERT_EQ(WriteWord(*master_, kUnit, 2200, 1), 0);
  EXPECT_EQ(ReadWord(*master_, kUnit, 2200), 1);
  ASSERT_EQ(WriteWord(*master_, kUnit, 2200, 0), 0);

  const float anything = 1;
  EXPECT_EQ(master_->WriteFloats(kUnit, 1000, std::span(&anything, 1)), MbusResult::IllegalDataAddress);
  EXPECT_EQ(WriteWord(*master_, kUnit, 2200, 2), MbusResult::IllegalDataValue);
  EXPECT_EQ(WriteWord(*master_, kUnit, 2403, 0), MbusResult::IllegalDataAddress);
  // The trigger coil is there to be switched.
  EXPECT_EQ(master_->WriteCoil(kUnit, 53, true), 0);
  EXPECT_EQ(master_->WriteCoil(kUnit, 53, false), 0);
}

TEST_P(SimulatorFunctions, IdentificationIsReadAsTheProgramReadsIt) {
  std::array<std::uint8_t, 102> objects{};
  // Success means the reply had exactly 108 bytes after the function code.
  ASSERT_EQ(master_->ReadDeviceIdentification(kUnit, 0, objects), 0);
  const auto text = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(&objects[at])); };
  const int vendorLength = static_cast<std::int8_t>(objects[1]);
  const int productLength = static_cast<std::int8_t>(objects[static_cast<std::size_t>(vendorLength + 3)]);
  EXPECT_EQ(text(2), "Dravenhof");
  EXPECT_EQ(text(static_cast<std::size_t>(vendorLength + 4)), "AHF-400");
  EXPECT_EQ(text(static_cast<std::size_t>(vendorLength + productLength + 6)), "2.14");
}

TEST_P(SimulatorFunctions, DownloadedCatalogueIsTheServedFile) {
  bool terminated = false;
  const std::string text = DownloadCatalogue(*master_, kUnit, &terminated);
  EXPECT_TRUE(terminated);
  EXPECT_EQ(text, ReadFile(QUENVAR_BIN_DIR "/Parameters.ini"));
}

TEST_P(SimulatorFunctions, EventLogReadsAsLinesWithTheLatestFirst) {
  const std::string latest = ReadEventFile(*master_, kUnit, 1);
  std::string all;
  for (int file = 20; file <= 31; ++file) all += ReadEventFile(*master_, kUnit, file);
  ASSERT_FALSE(latest.empty());
  EXPECT_EQ(all.substr(0, latest.size()), latest);
  EXPECT_GT(all.size(), latest.size());
  std::istringstream lines(all);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) ASSERT_TRUE(ParseEventLine(line)) << line;
  EXPECT_EQ(count, 400);
}

TEST_P(SimulatorFunctions, TraceRecorderGoesThroughAWholeRecording) {
  TraceSetup setup;
  setup.triggerChannel = 110;
  setup.level = 100;
  setup.delay = 256;
  setup.sampleRate = 5;
  setup.channels = {110, 120, 20, 4};
  setup.floats = {true, true, false, false};
  const TraceRecording recording = RecordTrace(*master_, kUnit, setup);
  EXPECT_EQ(recording.states, (std::vector<std::uint16_t>{1, 2, 3, 0}));
  ASSERT_EQ(recording.values.size(), 4u);
  for (const auto& values : recording.values) EXPECT_EQ(values.size(), 512u);
  if (recording.values[0].size() != 512u) return;
  // The trigger sample sits at the delay: the voltage rose through 100 V there.
  EXPECT_GT(std::bit_cast<float>(recording.values[0][256]), 100);
  EXPECT_LE(std::bit_cast<float>(recording.values[0][255]), 100);
  // Integer channels: the operating state and the operating hours.
  EXPECT_EQ(recording.values[2][0], 2u);
  EXPECT_GE(static_cast<std::int32_t>(recording.values[3][511]), 18342);

  // Released: nothing left to read.
  std::int32_t count = -1;
  ASSERT_EQ(master_->ReadHoldingLongs(kUnit, 10000, std::span(&count, 1)), 0);
  EXPECT_EQ(count, 0);
}

TEST_P(SimulatorFunctions, ArmedRecorderWaitsForItsLevelAndCanBeCancelled) {
  // The voltage never reaches 1000 V: armed until the trigger coil fires it, or cancelled.
  ASSERT_EQ(WriteWord(*master_, kUnit, 60000, 110), 0);
  const float level = 1000;
  ASSERT_EQ(master_->WriteFloats(kUnit, 60001, std::span(&level, 1)), 0);
  ASSERT_EQ(WriteWord(*master_, kUnit, 60006, 1), 0);
  ASSERT_EQ(WriteWord(*master_, kUnit, 60010, 110), 0);
  ASSERT_EQ(WriteWord(*master_, kUnit, 60030, 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(ReadWord(*master_, kUnit, 60030), 1);
  ASSERT_EQ(master_->WriteCoil(kUnit, 53, true), 0);
  EXPECT_NE(ReadWord(*master_, kUnit, 60030), 1);
  ASSERT_EQ(WriteWord(*master_, kUnit, 60030, 0), 0);
  EXPECT_EQ(ReadWord(*master_, kUnit, 60030), 0);
  // A trigger channel the filter lacks cannot be armed.
  ASSERT_EQ(WriteWord(*master_, kUnit, 60000, 999), 0);
  EXPECT_EQ(WriteWord(*master_, kUnit, 60030, 1), MbusResult::IllegalDataValue);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, SimulatorFunctions, ::testing::Values(Transport::Tcp, Transport::Rtu),
                         TransportName);

}  // namespace
}  // namespace quenvar::test
