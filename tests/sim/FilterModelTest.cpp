// The filter model behind the slave: the shipped catalogue's parameters at their registers,
// live values that agree with each other, the refusals, the connection-check register, the
// catalogue text in files 2-9 and the identification. Time is the test's own clock.
#include "FilterModel.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "modbus/MbusExceptionCode.h"
#include "params/DataType.h"

namespace quenvar::test {
namespace {

using sim::FilterModel;

// The same path is the default catalogue in Make and the reference file for the default
// CatalogueText.
const std::string kCatalogue = QUENVAR_SOURCE_DIR "/data/Parameters.ini";

// The fixture builds models whose clock reads now_, so a test moves time by assigning now_.
class FilterModelTest : public ::testing::Test {
 protected:
  // The clock lambda captures this, so the fixture must outlive every model it makes. On failure
  // the model is null and only an EXPECT fails, which is why callers follow with ASSERT_TRUE.
  std::unique_ptr<FilterModel> Make(FilterModel::Config config = {}) {
    if (config.cataloguePath.empty()) config.cataloguePath = kCatalogue;
    config.tracePauseMs = 50;
    std::string error;
    auto model = FilterModel::Create(config, &error, [this] { return now_; });
    EXPECT_TRUE(model) << error;
    return model;
  }

  // Registers by reference.
  std::vector<std::uint16_t> Read(FilterModel& model, std::uint32_t reference, std::size_t count,
                                  std::uint8_t expected = 0) {
    std::vector<std::uint16_t> values(count);
    // References are 1-based, and the protocol address is reference - 1; for example, reference
    // 2420 goes to address 2419. The returned byte is an exception code, and 0 means none.
    EXPECT_EQ(model.ReadHoldingRegisters(static_cast<std::uint16_t>(reference - 1), values), expected) << reference;
    return values;
  }
  std::uint8_t Write(FilterModel& model, std::uint32_t reference, std::vector<std::uint16_t> values) {
    return model.WriteRegisters(static_cast<std::uint16_t>(reference - 1), values);
  }
  float Float(FilterModel& model, std::uint32_t reference) {
    const auto words = Read(model, reference, 2);
    // The first register holds the low 16 bits of the float and the second the high 16, matching
    // how the write at 644 splits 12.5f.
    return std::bit_cast<float>(static_cast<std::uint32_t>(words[0] | (words[1] << 16)));
  }
  // The value of a measured parameter (id 100-1025), as the master reads it.
  float Measured(FilterModel& model, std::uint32_t id) {
    // FindParameter is dereferenced, so the id must exist in the catalogue.
    return Float(model, model.Catalogue().FindParameter(id)->modbusAddress);
  }

  double now_ = 10.0;
};

TEST_F(FilterModelTest, EveryParameterLiesAtItsRegisterAndKeepsWhatMayBeWritten) {
  auto model = Make();
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->Problems().empty());
  std::vector<std::uint32_t> ids;
  model->Catalogue().GetAllIds(ids);
  ASSERT_EQ(ids.size(), 135u);
  for (const std::uint32_t id : ids) {
    const CParameterDescription& p = *model->Catalogue().FindParameter(id);
    // Coils are only written through WriteCoil, and types that take no registers are skipped.
    const int count = RegisterCountOf(p.dataType);
    if (p.dataType == DataType::Coil) {
      EXPECT_EQ(model->WriteCoil(static_cast<std::uint16_t>(p.modbusAddress - 1), true), 0) << id;
      continue;
    }
    if (count == 0) continue;
    Read(*model, p.modbusAddress, static_cast<std::size_t>(count));
    // A value each type can hold: an index of the value texts, 12.5, or a plain number.
    std::vector<std::uint16_t> value(static_cast<std::size_t>(count), 0);
    if (p.HasValueTexts()) {
      // GetNrOfValues() - 1 is the highest valid index into the value texts.
      value[0] = static_cast<std::uint16_t>(p.GetNrOfValues() - 1);
    } else if (p.dataType == DataType::Float) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(12.5f);
      value = {static_cast<std::uint16_t>(bits), static_cast<std::uint16_t>(bits >> 16)};
    } else {
      value[0] = 321;
    }
    // A write succeeds only when the access type allows writing and the type can be written as
    // registers; otherwise it gets IllegalDataAddress.
    const bool writable = AccessType::AllowsWrite(p.accessType) && IsRegisterWritable(p.dataType);
    EXPECT_EQ(Write(*model, p.modbusAddress, value), writable ? 0 : MbusExceptionCode::IllegalDataAddress) << id;
    // Read-write values read back as written and write-only values read as zeros. Read-only values
    // are not checked after the refused write.
    if (p.accessType == AccessType::ReadWrite) {
      EXPECT_EQ(Read(*model, p.modbusAddress, value.size()), value) << id;
    } else if (p.accessType == AccessType::WriteOnly) {
      EXPECT_EQ(Read(*model, p.modbusAddress, value.size()), std::vector<std::uint16_t>(value.size(), 0)) << id;
    }
  }
}

TEST_F(FilterModelTest, MeasuredValuesDescribeOneOperatingPoint) {
  auto model = Make();
  ASSERT_TRUE(model);
  for (const double t : {0.0, 17.0, 123.4}) {
    now_ = t;
    SCOPED_TRACE(t);
    // Frequency, phase voltages and line voltages must fit one operating point. Each line voltage
    // divided by the mean phase voltage must be about √3, within 0.02.
    EXPECT_NEAR(Measured(*model, 100), 50.0, 0.05);
    double phaseVoltages = 0;
    for (std::uint32_t id = 110; id <= 112; ++id) {
      EXPECT_NEAR(Measured(*model, id), 231, 4) << id;
      phaseVoltages += Measured(*model, id) / 3;
    }
    for (std::uint32_t id = 113; id <= 115; ++id) EXPECT_NEAR(Measured(*model, id) / phaseVoltages, std::numbers::sqrt3, 0.02);
    EXPECT_NEAR(Measured(*model, 103), 700, 3);

    // The mains current is its fundamental and its harmonics; the active power follows
    // from voltages, currents and cos phi of each phase.
    double harmonics = 0;
    // Harmonic orders 3, 5 … 25 sit at ids 1003 to 1025. The fundamental is sqrt(rms² − Σh²), and
    // id 123 must equal 100·sqrt(Σh²)/fundamental in percent.
    for (std::uint32_t order = 3; order <= 25; order += 2) harmonics += std::pow(Measured(*model, 1000 + order), 2);
    const double mains = Measured(*model, 120);
    const double fundamental = std::sqrt(mains * mains - harmonics);
    EXPECT_NEAR(Measured(*model, 123), 100 * std::sqrt(harmonics) / fundamental, 0.1);
    double active = 0;
    for (int k = 0; k < 3; ++k) {
      const double current = Measured(*model, 120 + k);
      const double thd = Measured(*model, 123 + k) / 100;
      // Dividing a phase current by sqrt(1+THD²) leaves its fundamental. Each phase's term is
      // multiplied by id 150+k and divided by 1000, and the sum must be within 1% of id 107.
      active += Measured(*model, 110 + k) / std::sqrt(1 + 0.0003) * current / std::sqrt(1 + thd * thd) *
                Measured(*model, 150 + k) / 1000;
    }
    EXPECT_NEAR(Measured(*model, 107), active, 0.01 * active);
    EXPECT_GT(Measured(*model, 102), 0.95);
    EXPECT_LE(Measured(*model, 102), 1.0);
    // The filter takes most harmonics out of the mains.
    EXPECT_LT(Measured(*model, 101), Measured(*model, 133) / 4);
    EXPECT_GT(Measured(*model, 140), 0);
  }
  // Reading the same value at 10 s and 20 s must differ, so the values move with the clock.
  now_ = 10;
  const float before = Measured(*model, 110);
  now_ = 20;
  EXPECT_NE(Measured(*model, 110), before);
}

TEST_F(FilterModelTest, SettingsChangeWhatTheFilterDoes) {
  auto model = Make();
  ASSERT_TRUE(model);
  // Device texts: ten registers, the first character in the high byte of the first.
  const auto text = [&](std::uint32_t reference) {
    // A device text spans ten registers, which is 20 bytes, high byte first, cut at the first zero
    // byte.
    std::string s;
    for (const std::uint16_t word : Read(*model, reference, 10)) {
      s += static_cast<char>(word >> 8);
      s += static_cast<char>(word & 0xFF);
    }
    return s.substr(0, s.find('\0'));
  };
  EXPECT_EQ(text(80), "Running");
  EXPECT_EQ(text(100), "No error");
  EXPECT_EQ(text(110), "AHF-400");
  // Register 39 reads 2 while running and 0 once the filter is stopped.
  EXPECT_EQ(Read(*model, 39, 1)[0], 2);  // Running

  // Harmonic compensation off: the mains carries the load's harmonic current.
  ASSERT_EQ(Write(*model, 2420, {0}), 0);
  const auto harmonicCurrent = [&](std::uint32_t rms, std::uint32_t thdi) {
    const double thd = Measured(*model, thdi) / 100;
    // The harmonic share of an rms current is I·THD/sqrt(1+THD²). With compensation off, the mains
    // (120/123) must carry the same share as the load (130/133).
    return Measured(*model, rms) * thd / std::sqrt(1 + thd * thd);
  };
  EXPECT_NEAR(harmonicCurrent(120, 123), harmonicCurrent(130, 133), 0.01);
  // Control source "direct OFF": the filter stops.
  ASSERT_EQ(Write(*model, 2004, {0}), 0);
  EXPECT_EQ(Read(*model, 39, 1)[0], 0);
  EXPECT_EQ(text(80), "Off");
  EXPECT_EQ(Measured(*model, 140), 0);
  EXPECT_NEAR(Measured(*model, 102), 0.86, 0.01);
  // German device language.
  ASSERT_EQ(Write(*model, 2000, {0}), 0);
  EXPECT_EQ(text(80), "Aus");
}

TEST_F(FilterModelTest, RefusesWhatAFilterWouldRefuse) {
  struct Case {
    const char* what;
    bool strict;
    std::function<std::uint8_t(FilterModel&)> request;
    std::uint8_t code;
  };
  // Each factory captures its arguments by value and returns a request that sends them to the
  // model at reference - 1.
  const auto read = [](std::uint32_t reference, std::size_t count) {
    return [=](FilterModel& m) {
      std::vector<std::uint16_t> values(count);
      return m.ReadHoldingRegisters(static_cast<std::uint16_t>(reference - 1), values);
    };
  };
  const auto write = [](std::uint32_t reference, std::vector<std::uint16_t> values) {
    return [=](FilterModel& m) { return m.WriteRegisters(static_cast<std::uint16_t>(reference - 1), values); };
  };
  const auto input = [](std::uint32_t reference, std::size_t count) {
    return [=](FilterModel& m) {
      std::vector<std::uint16_t> values(count);
      return m.ReadInputRegisters(static_cast<std::uint16_t>(reference - 1), values);
    };
  };
  const auto coil = [](std::uint32_t reference) {
    return [=](FilterModel& m) { return m.WriteCoil(static_cast<std::uint16_t>(reference - 1), true); };
  };
  const auto file = [](int number) {
    return [=](FilterModel& m) {
      std::vector<std::uint16_t> values(83);
      return m.ReadFileRecord(static_cast<std::uint16_t>(number), 0, values);
    };
  };
  using E = std::uint8_t;
  const E none = MbusExceptionCode::None;
  const E address = MbusExceptionCode::IllegalDataAddress;
  const E value = MbusExceptionCode::IllegalDataValue;
  // Without strict, unoccupied registers and coils are accepted. With strict, any gap inside the
  // range gives IllegalDataAddress. An enumerated value past its texts gives IllegalDataValue, and
  // a write to half a float, or to a constant or text, gives an address error. Of the files tried,
  // 1, 9 and 31 are served, while 0 and 10 are refused.
  const Case cases[] = {
      {"unoccupied read", false, read(500, 4), none},
      {"unoccupied read, strict", true, read(500, 4), address},
      {"read running into a gap, strict", true, read(1034, 4), address},
      {"read of parameters only, strict", true, read(1000, 18), none},
      {"unoccupied write", false, write(500, {1}), none},
      {"unoccupied write, strict", true, write(500, {1}), address},
      {"read-only measured value", false, write(1000, {0, 0}), address},
      {"constant", false, write(1, {0, 0}), address},
      {"device text", false, write(80, std::vector<std::uint16_t>(10, 0x4141)), address},
      {"low half of a float", false, write(2402, {0}), address},
      {"high half of a float", false, write(2403, {0, 0}), address},
      {"enumerated value past its texts", false, write(2200, {2}), value},
      {"enumerated value within its texts", false, write(2200, {1}), none},
      {"two settings at once", false, write(2220, {600, 0, 1}), none},
      {"settings and a gap", false, write(2220, {600, 0, 1, 7}), none},
      {"settings and a gap, strict", true, write(2220, {600, 0, 1, 7}), address},
      {"trace buffer", false, write(10000, {1}), address},
      {"trace setting out of range", false, write(60005, {0}), value},
      {"trace settings beside unused registers, strict", true, write(60005, {5, 1, 0}), address},
      {"connection check", true, input(10, 2), none},
      {"other input register", false, input(12, 1), none},
      {"other input register, strict", true, input(12, 1), address},
      {"trigger coil", true, coil(53), none},
      {"no coil there", false, coil(54), none},
      {"no coil there, strict", true, coil(54), address},
      {"event log", false, file(1), none},
      {"event log, all", false, file(31), none},
      {"catalogue", false, file(9), none},
      {"no such file", false, file(10), address},
      {"file 0", false, file(0), address},
  };
  for (const Case& c : cases) {
    FilterModel::Config config;
    config.strict = c.strict;
    auto model = Make(config);
    // A fresh model per case keeps earlier writes from affecting later cases.
    ASSERT_TRUE(model);
    EXPECT_EQ(c.request(*model), c.code) << c.what;
  }

  // A refused write changes nothing, not even the parts that were allowed.
  auto model = Make();
  ASSERT_TRUE(model);
  const auto before = Read(*model, 2688, 5);
  // One value in this five-register write is refused, so the whole write fails and all five
  // registers keep their earlier contents.
  EXPECT_EQ(Write(*model, 2688, {1, 0, 30, 0, 5}), value);
  EXPECT_EQ(Read(*model, 2688, 5), before);
  // Unoccupied registers keep nothing.
  EXPECT_EQ(Write(*model, 500, {1234}), 0);
  // Without strict, a write to an unoccupied register is acknowledged but reads back as 0.
  EXPECT_EQ(Read(*model, 500, 1)[0], 0);
}

TEST_F(FilterModelTest, ConnectionCheckRegisterCountsSeconds) {
  auto model = Make();
  ASSERT_TRUE(model);
  for (const double t : {0.0, 70000.5, 5000000.0}) {
    now_ = t;
    std::array<std::uint16_t, 2> words{};
    ASSERT_EQ(model->ReadInputRegisters(9, words), 0);
    // Address 9 is reference 10. It holds whole seconds of now_ as 32 bits, low word first; for
    // example, 70000.5 gives 70000 = 0x11170, read as words 0x1170 and 0x0001.
    EXPECT_EQ(words[0] | (static_cast<std::uint32_t>(words[1]) << 16), static_cast<std::uint32_t>(t));
  }
}

TEST_F(FilterModelTest, CatalogueTextFillsFiles2To9AndEndsWithAZeroByte) {
  TempDir dir;
  struct Case {
    std::size_t size;
    std::size_t served;
  };
  // Eight files of 100 records of 100 registers hold 160000 bytes. A text of up to 159999 bytes is
  // served whole, and a longer one is cut to 159999 so that a zero byte always follows.
  const Case cases[] = {{30000, 30000}, {20000, 20000}, {19999, 19999}, {1, 1}, {200000, 159999}};
  for (const Case& c : cases) {
    std::string text(c.size, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    WriteFile(dir.File("device.ini"), text);
    FilterModel::Config config;
    config.deviceCataloguePath = dir.File("device.ini");
    auto model = Make(config);
    ASSERT_TRUE(model);
    // As the download reads it: 100 records of 100 registers per file, wire order.
    std::string read;
    for (int file = 2; file <= 9; ++file) {
      for (int record = 0; record < 100; ++record) {
        std::array<std::uint16_t, 100> words{};
        // The second argument is the start register within the file, so record n begins at
        // register n·100.
        ASSERT_EQ(model->ReadFileRecord(static_cast<std::uint16_t>(file), static_cast<std::uint16_t>(record * 100), words), 0);
        for (const std::uint16_t word : words) {
          read += static_cast<char>(word >> 8);
          read += static_cast<char>(word & 0xFF);
        }
      }
    }
    ASSERT_EQ(read.size(), 160000u);
    EXPECT_EQ(read.substr(0, c.served), text.substr(0, c.served)) << c.size;
    // The first zero byte must fall exactly at the end of the served text.
    EXPECT_EQ(read.find('\0'), c.served) << c.size;
  }

  // By default the served catalogue itself.
  auto model = Make();
  ASSERT_TRUE(model);
  // Without a device catalogue, files 2-9 serve the bytes of the catalogue file itself.
  EXPECT_EQ(model->CatalogueText().Text(), ReadFile(kCatalogue));
}

TEST_F(FilterModelTest, IdentificationComesFromTheCatalogueUnlessGiven) {
  auto model = Make();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->IdentificationObject(0), "Dravenhof");
  EXPECT_EQ(model->IdentificationObject(1), "AHF-400");
  EXPECT_EQ(model->IdentificationObject(2), "2.14");
  FilterModel::Config config;
  config.revision = "2.15";
  // An empty vendor string is used as given, so object 0 reads empty rather than falling back to
  // the catalogue.
  config.vendor = "";
  model = Make(config);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->IdentificationObject(0), "");
  EXPECT_EQ(model->IdentificationObject(1), "AHF-400");
  EXPECT_EQ(model->IdentificationObject(2), "2.15");
}

TEST_F(FilterModelTest, CataloguesThatCannotBeServedAreReported) {
  TempDir dir;
  // The file lists id 1 twice and places id 2 at 101, inside the two registers of float id 1. It
  // also gives id 3 an address above 65535. Creation still succeeds, with three problems reported.
  WriteFile(dir.File("overlap.ini"),
            "[Rootfolder]\nNrOfParameters=4\nParameter1=1\nParameter2=2\nParameter3=3\nParameter4=1\n"
            "[1]\nModbusAddress=100\nDataType=8\n"
            "[2]\nModbusAddress=101\nDataType=5\n"
            "[3]\nModbusAddress=65536\nDataType=7\n");
  FilterModel::Config config;
  config.cataloguePath = dir.File("overlap.ini");
  auto model = Make(config);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->Problems().size(), 3u);
  EXPECT_EQ(model->ChannelType(1), DataType::Float);
  // Id 1 keeps its channel as Float, while id 2 gets no channel at all.
  EXPECT_FALSE(model->ChannelType(2).has_value());

  for (const char* missing : {"catalogue", "device"}) {
    FilterModel::Config bad;
    bad.cataloguePath = std::string(missing) == "catalogue" ? dir.File("none.ini") : kCatalogue;
    if (std::string(missing) == "device") bad.deviceCataloguePath = dir.File("none.ini");
    std::string error;
    // A missing catalogue or device catalogue file makes Create fail, and the error names the
    // file.
    EXPECT_FALSE(FilterModel::Create(bad, &error)) << missing;
    EXPECT_NE(error.find("none.ini"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace quenvar::test
