/*
 * Checks how CParameterValue and PARAMVALUE convert between raw payload bits, display text,
 * register words and stored byte forms for each data type code. TypesCatalogue gives every code 0
 * to 14 twice, once with precision 3, plus address, enumerated and device-text parameters; FromRaw
 * and FromText wrap one conversion each. Tests that touch times set a zone with ScopedTimeZone,
 * and DeviceTexts fills and then clears the shared CDeviceTexts store.
 */
#include "params/CDeviceTexts.h"
#include "params/CParameterValue.h"

#include "CatalogueFixture.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quenvar;
using quenvar::test::LoadedCatalogue;
using quenvar::test::ScopedTimeZone;

namespace {

// Parameter 1000 + code has data type `code`; 2000 + code the same, with precision 3.
// 240, 242 and 243 are network addresses; 300 is enumerated with three texts.
std::string TypesCatalogue() {
  // NrOfParameters must equal the 39 calls to add below: 15 + 15 codes, three addresses, two
  // enumerations, three device texts and 241.
  std::string text = "[Rootfolder]\nNrOfParameters=39\nFolderName_en=Root\n";
  std::string sections;
  int n = 0;
  // Each call appends a ParameterN line to the root block and the parameter's own section to a
  // separate string, joined after the root block on return.
  auto add = [&](int id, const std::string& body) {
    text += "Parameter" + std::to_string(++n) + "=" + std::to_string(id) + "\n";
    sections += "[" + std::to_string(id) + "]\nParameterName_en=P" + std::to_string(id) + "\n" + body;
  };
  for (int code = 0; code <= 14; ++code) add(1000 + code, "DataType=" + std::to_string(code) + "\n");
  for (int code = 0; code <= 14; ++code)
    add(2000 + code, "DataType=" + std::to_string(code) + "\nPrecision=3\n");
  add(240, "DataType=7\n");
  add(242, "DataType=7\n");
  add(243, "DataType=4\n");
  add(300, "DataType=5\nNrOfValues=3\nText_en1=mainside\nText_en2=loadside\nText_en3=both\n");
  add(301, "DataType=8\nNrOfValues=2\nText_en1=OFF\nText_en2=ON\n");
  add(8, "DataType=9\n");
  add(10, "DataType=9\n");
  add(12, "DataType=9\n");
  add(241, "DataType=10\n");
  return text + sections;
}

class ParameterValueTest : public ::testing::Test {
 protected:
  ParameterValueTest() : catalogue_(TypesCatalogue(), kLanguageEnglish) {}

  CParameterValue Value(uint32_t id, int32_t type) { return CParameterValue(id, type); }
  std::string FromRaw(uint32_t id, int32_t type, uint32_t raw) {
    CParameterValue v(id, type);
    v.value.SetPayloadBits(raw);
    return v.ToText(*catalogue_);
  }
  uint32_t FromText(uint32_t id, int32_t type, const std::string& text, bool* accepted = nullptr) {
    CParameterValue v(id, type);
    const bool ok = v.SetFromText(*catalogue_, text);
    if (accepted) *accepted = ok;
    return v.value.GetPayloadBits();
  }

  LoadedCatalogue catalogue_;
};

TEST_F(ParameterValueTest, EveryTypeShownAndEntered) {
  struct Case {
    uint32_t id;
    int32_t type;
    uint32_t raw;
    const char* text;
    bool entersBack = true;  // the shown text, typed in again, gives the same raw value
  } cases[] = {
      {1002, 2, 0xFFFF, "-1"},        {1003, 3, 0x8000, "-32768"},
      {1005, 5, 0xFFFF, "65535"},     {1006, 6, 1234, "1234"},
      {1004, 4, 0xFFFFFFFE, "-2"},    {1007, 7, 0x7FFFFFFF, "2147483647"},
      {1008, 8, 0x3FC00000, "2", false},     {2008, 8, 0x3FC00000, "1,500"},
      {2008, 8, 0xC1480000, "-12,500"},
      {1013, 13, 59, "00:00:59", false},  // shown as a time, entered as a number
      {1011, 11, 0, "1970-01-01 00:00:00"},
      {1011, 11, 1709296496, "2024-03-01 12:34:56"},
      {240, 7, 0xC0A80001, "192.168.0.1"}, {243, 4, 0x0A000001, "10.0.0.1"},
      {300, 5, 1, "loadside"},        {301, 8, 0x3F800000, "ON"},
  };
  ScopedTimeZone utc("UTC0");
  for (const Case& c : cases) {
    // Signed codes show sign-extended values (0xFFFF as -1 for code 2, 0xFFFFFFFE as -2 for code
    // 4); code 5 shows 0xFFFF as 65535. Float 0x3FC00000 is 1.5: precision 0 shows 2, which would
    // enter back as 2.0, hence entersBack false.
    EXPECT_EQ(FromRaw(c.id, c.type, c.raw), c.text) << c.id;
    if (c.entersBack) {
      EXPECT_EQ(FromText(c.id, c.type, c.text), c.raw) << c.id << " " << c.text;
    }
  }
}

TEST_F(ParameterValueTest, TypesWithoutPayloadShowZeroAndIgnoreText) {
  // Codes 0, 1, 10 and 14 carry no payload: the text is 0 whatever the bits, and any entered text
  // is accepted and leaves the bits at 0.
  for (int32_t type : {0, 1, 10, 14}) {
    CParameterValue v(1000 + static_cast<uint32_t>(type), type);
    v.value.SetPayloadBits(0x12345678);
    EXPECT_EQ(v.ToText(*catalogue_), "0") << type;
    EXPECT_TRUE(v.SetFromText(*catalogue_, "42"));
    EXPECT_EQ(v.value.GetPayloadBits(), 0u) << type;
    EXPECT_EQ(v.value.GetInt32(), 0);
  }
}

TEST_F(ParameterValueTest, NumbersUseTheDecimalComma) {
  struct Case {
    uint32_t id;
    const char* text;
    double expected;
  } cases[] = {
      {2008, "12,5", 12.5}, {2008, "12.5", 12.0}, {2008, "abc", 0.0},
      {1005, "70000", 4464}, {1002, "-1", -1},    {1004, "12,9", 12},
      {1007, "4294967295", 4294967295.0}, {1013, "59", 59},
  };
  // Worked: for the float parameter a dot ends the number, so 12.5 reads as 12; abc reads as 0;
  // 70000 wraps in 16 bits to 70000 - 65536 = 4464; 12,9 truncates to 12 for code 4.
  for (const Case& c : cases) {
    CParameterValue v(c.id, catalogue_->GetParameter(c.id).dataType);
    v.SetFromText(*catalogue_, c.text);
    EXPECT_DOUBLE_EQ(v.GetAsDouble(), c.expected) << c.id << " " << c.text;
  }
  // Code 7 takes 4294967295 as entered, yet formats the all-ones payload as -1.
  EXPECT_EQ(FromRaw(1007, 7, 0xFFFFFFFF), "-1");
}

TEST_F(ParameterValueTest, FloatPrecisionRules) {
  struct Case {
    int precision;
    double value;
    const char* text;
  } cases[] = {
      {3, 1.5, "1,500"}, {-2, 1.5, "2"}, {0, 2.5, "2"}, {25, 0.5, "0,50000000000000000000"},
  };
  // One-parameter catalogue per precision: a negative precision formats like 0, 2.5 at precision 0
  // gives 2 (the even neighbour), and 25 yields only twenty decimals.
  for (const Case& c : cases) {
    std::string text = "[Rootfolder]\nNrOfParameters=1\nParameter1=7\n[7]\nDataType=8\nPrecision=" +
                       std::to_string(c.precision) + "\n";
    LoadedCatalogue one(text, kLanguageEnglish);
    CParameterValue v(7, DataType::Float);
    v.value.SetDouble(c.value);
    EXPECT_EQ(v.ToText(*one), c.text) << c.precision;
  }
}

TEST_F(ParameterValueTest, RegisterLayoutPutsTheLowHalfFirst) {
  uint16_t regs[2] = {0, 0};
  PARAMVALUE counter{DataType::UInt32, {}};
  // (1 << 16) + 2 is 65538: low word 2 lands in regs[0], high word 1 in regs[1].
  counter.SetInt64((1 << 16) + 2);
  ASSERT_EQ(counter.ToRegisters(regs), 2);
  EXPECT_EQ(regs[0], 2);
  EXPECT_EQ(regs[1], 1);
  PARAMVALUE one{DataType::Float, {}};
  one.SetDouble(1.0);
  // 1.0f has bits 0x3F800000, so its high word 0x3F80 is the second register.
  one.ToRegisters(regs);
  EXPECT_EQ(regs[0], 0);
  EXPECT_EQ(regs[1], 0x3F80);
  PARAMVALUE back{DataType::Float, {}};
  back.FromRegisters(regs, 2);
  EXPECT_EQ(back.GetDouble(), 1.0);
  PARAMVALUE small{DataType::Int16, {}};
  small.SetInt32(-2);
  EXPECT_EQ(small.ToRegisters(regs), 1);
  EXPECT_EQ(regs[0], 0xFFFE);
}

TEST_F(ParameterValueTest, NumericAccessByType) {
  struct Case {
    int32_t type;
    double set;
    double asDouble;
    int32_t asInt32;
    int64_t asInt64;
  } cases[] = {
      {DataType::Int16, -70000.7, -4464, -4464, -4464},  // low 16 bits of -70000
      {DataType::UInt16, 70000.9, 4464, 4464, 4464},
      {DataType::Int32, -3e9, INT32_MIN, INT32_MIN, INT32_MIN},  // saturated, never undefined
      {DataType::UInt32, 4294967295.9, 4294967295.0, -1, 4294967295LL},
      {DataType::UInt32, -1.0, 4294967295.0, -1, 4294967295LL},
      {DataType::Float, 2.75, 2.75, 2, 2},
      {DataType::Float, -2.75, -2.75, -2, -2},
      {DataType::Float, NAN, NAN, 0, 0},
      {DataType::NoValue, 5.0, 0, 0, 0},
  };
  // Integer types truncate toward zero, then keep their width: -70000 becomes -70000 + 65536 =
  // -4464 in 16 bits. UInt32 wraps -1.0 to 4294967295, which GetInt32 reads as -1. Float truncates
  // toward zero for the integer getters and gives 0 for NaN.
  for (const Case& c : cases) {
    PARAMVALUE v{c.type, {}};
    v.SetDouble(c.set);
    if (std::isnan(c.asDouble)) {
      EXPECT_TRUE(std::isnan(v.GetDouble()));
    } else {
      EXPECT_DOUBLE_EQ(v.GetDouble(), c.asDouble) << c.type << " " << c.set;
    }
    EXPECT_EQ(v.GetInt32(), c.asInt32) << c.type << " " << c.set;
    EXPECT_EQ(v.GetInt64(), c.asInt64) << c.type << " " << c.set;
  }
  PARAMVALUE f{DataType::Float, {}};
  // 16777217 needs 25 significant bits and float has 24, so it rounds to 16777216.
  f.SetInt64(16777217);  // converted to float: rounds
  EXPECT_EQ(f.GetDouble(), 16777216.0);
  f.SetDouble(1e300);
  EXPECT_TRUE(std::isinf(f.GetDouble()));
  EXPECT_EQ(f.GetInt32(), INT32_MAX);
}

TEST_F(ParameterValueTest, NetworkAddresses) {
  bool accepted = false;
  // Worked: 10 << 24 is 167772160, plus the last field 300 gives 167772460, and the text is
  // accepted.
  EXPECT_EQ(FromText(242, 7, "10.0.0.300", &accepted), 10u * 16777216u + 300u);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(FromRaw(242, 7, 0xC0A80001), "192.168.0.1");
  EXPECT_EQ(FromRaw(241, 10, 0), "0");  // not an integer type: no address
  // Fewer than four fields, an empty text, letters or an empty field are each rejected, and the
  // payload set just before must survive.
  for (const char* bad : {"10.0.0", "10", "", "a.b.c.d", "10..0.1"}) {
    CParameterValue v(240, DataType::UInt32);
    v.value.SetPayloadBits(0x01020304);
    EXPECT_FALSE(v.SetFromText(*catalogue_, bad)) << bad;
    EXPECT_EQ(v.value.GetPayloadBits(), 0x01020304u) << bad;  // unchanged, no garbage
  }
}

TEST_F(ParameterValueTest, EnumeratedValues) {
  EXPECT_EQ(FromRaw(300, 5, 5), "-error-");
  EXPECT_EQ(FromRaw(300, 5, 0xFFFF), "-error-");
  bool accepted = false;
  EXPECT_EQ(FromText(300, 5, "LOADSIDE", &accepted), 1u);
  EXPECT_TRUE(accepted);
  // An unknown text stores -1 in the parameter's width, 0xFFFF for the 16-bit code, and the call
  // reports failure.
  EXPECT_EQ(FromText(300, 5, "nowhere", &accepted), 0xFFFFu);  // -1 in 16 bits
  EXPECT_FALSE(accepted);
  EXPECT_EQ(FromText(301, 8, "nowhere"), 0xBF800000u);  // -1.0f
}

TEST_F(ParameterValueTest, SetFileTexts) {
  CParameterValue v(300, DataType::UInt16);
  EXPECT_TRUE(v.SetFromSetFileText(*catalogue_, "2;mainside"));  // the index wins
  EXPECT_EQ(v.value.GetInt32(), 2);
  EXPECT_TRUE(v.SetFromSetFileText(*catalogue_, "1"));  // no value-text lookup
  EXPECT_EQ(v.value.GetInt32(), 1);
  CParameterValue f(2008, DataType::Float);
  f.SetFromSetFileText(*catalogue_, "12,5");
  EXPECT_DOUBLE_EQ(f.GetAsDouble(), 12.5);
}

TEST_F(ParameterValueTest, DateTimeIsTheFilterWallClockInEveryZone) {
  const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                         "NZST-12NZDT,M9.5.0,M4.1.0/3"};
  // Includes the wall clock hours that daylight saving skips and repeats in Central Europe.
  const char* texts[] = {"1970-01-01 00:00:00", "2024-03-31 02:30:00", "2024-10-27 02:30:00",
                         "2024-07-01 12:00:00", "2106-02-07 06:28:15"};
  // Each text, set and shown under the same zone, must come back unchanged; the range runs from
  // 1970-01-01 00:00:00 to 2106-02-07 06:28:15, the span of an unsigned 32-bit seconds count.
  for (const char* zone : zones) {
    ScopedTimeZone tz(zone);
    for (const char* text : texts) {
      CParameterValue v(1011, DataType::DateTime);
      ASSERT_TRUE(v.SetFromText(*catalogue_, text)) << zone << " " << text;
      EXPECT_EQ(v.ToText(*catalogue_), text) << zone;
    }
  }
  // One second outside either end, a word, and a time without a date are rejected, leaving the
  // earlier 1234 in place.
  for (const char* bad : {"1969-12-31 23:59:59", "2106-02-07 06:28:16", "tomorrow", "12:00"}) {
    CParameterValue v(1011, DataType::DateTime);
    v.value.SetInt64(1234);
    EXPECT_FALSE(v.SetFromText(*catalogue_, bad)) << bad;
    EXPECT_EQ(v.value.GetInt64(), 1234) << bad;
  }
}

TEST_F(ParameterValueTest, TimesFollowTheHostZone) {
  struct Case {
    const char* zone;
    int64_t payload;
    const char* text;
  } cases[] = {
      {"UTC0", 3600, "01:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 3600, "02:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 3600 * 6, "01:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 3600, "20:00:00"},  // local 1969-12-31, still a valid instant
  };
  // Time of day formats as a host-zone clock: 3600 s is 01:00 in UTC and 02:00 in CET (UTC+1); 6
  // hours is 01:00 in EST (UTC-5), while 3600 there falls at 20:00 the day before.
  for (const Case& c : cases) {
    ScopedTimeZone tz(c.zone);
    CParameterValue timeOfDay(1012, DataType::TimeOfDay);
    timeOfDay.value.SetInt64(c.payload);
    EXPECT_EQ(timeOfDay.ToText(*catalogue_), c.text) << c.zone;
  }
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  CParameterValue negative(1013, DataType::SignedTime);
  negative.value.SetInt32(-5);
  EXPECT_EQ(negative.ToText(*catalogue_), "Invalid DateTime");
}

TEST_F(ParameterValueTest, TimeOfDayEntryShowsWhatWasTyped) {
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                           "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
    ScopedTimeZone tz(zone);
    for (const char* text : {"00:00:00", "00:30:15", "12:00:00", "23:59:59"}) {
      CParameterValue v(1012, DataType::TimeOfDay);
      // Whatever the zone's offset, entering a clock time and showing it gives back the typed
      // text, and the stored seconds stay below two days.
      ASSERT_TRUE(v.SetFromText(*catalogue_, text)) << zone << " " << text;
      EXPECT_EQ(v.ToText(*catalogue_), text) << zone;
      EXPECT_LT(v.value.GetInt64(), 2 * 86400) << zone;
    }
    CParameterValue v(1012, DataType::TimeOfDay);
    EXPECT_FALSE(v.SetFromText(*catalogue_, "25:00"));
    ASSERT_TRUE(v.SetFromText(*catalogue_, "2024-03-01 12:00:00"));  // as "PC time" fills it
    EXPECT_EQ(v.ToText(*catalogue_), "12:00:00") << zone;
  }
}

TEST_F(ParameterValueTest, DeviceTexts) {
  const uint16_t regs[10] = {0x4265, 0x7472, 0x6965, 0x6200, 0x4142};  // "Betrieb", then cut
  // The text ends at the first zero byte, so the fifth register is ignored; ten full registers
  // give twenty characters, high byte first.
  EXPECT_EQ(CDeviceTexts::FromRegisters(regs), "Betrieb");
  const uint16_t full[10] = {0x4142, 0x4344, 0x4546, 0x4748, 0x494A,
                             0x4B4C, 0x4D4E, 0x4F50, 0x5152, 0x5354};
  EXPECT_EQ(CDeviceTexts::FromRegisters(full), "ABCDEFGHIJKLMNOPQRST");
  // CDeviceTexts is shared static state: these stores stay visible until Clear below, after which
  // the text is empty rather than the placeholder.
  CDeviceTexts::Store(80, "Running");
  CDeviceTexts::Store(100, "No error");
  CDeviceTexts::Store(90, "dropped");
  // Parameters 8 and 10 show the texts stored under 80 and 100; 12 has none stored and shows the
  // placeholder.
  EXPECT_EQ(Value(8, 9).ToText(*catalogue_), "Running");
  EXPECT_EQ(Value(10, 9).ToText(*catalogue_), "No error");
  EXPECT_EQ(Value(12, 9).ToText(*catalogue_), "--Test--");
  CParameterValue text(8, 9);
  EXPECT_TRUE(text.SetFromText(*catalogue_, "anything"));
  CDeviceTexts::Clear();
  EXPECT_EQ(Value(8, 9).ToText(*catalogue_), "");
}

TEST_F(ParameterValueTest, UnknownIdThrowsTheCatalogueException) {
  CParameterValue v(999, DataType::Float);
  EXPECT_THROW(v.ToText(*catalogue_), CParameterException);
  EXPECT_THROW(v.SetFromText(*catalogue_, "1"), CParameterException);
  EXPECT_THROW(v.SetFromSetFileText(*catalogue_, "1;x"), CParameterException);
}

TEST_F(ParameterValueTest, StoredForms) {
  const uint8_t payload[4] = {0x00, 0x00, 0xC0, 0x3F};
  const CParameterValue v(0x01020304, DataType::Float, payload);
  const auto archive = v.ToArchive();
  // Archive layout: the id as four little-endian bytes, the data type code as four more, then the
  // four payload bytes unchanged.
  const std::array<uint8_t, 12> expected = {0x04, 0x03, 0x02, 0x01, 8, 0, 0, 0,
                                            0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(archive, expected);
  EXPECT_EQ(CParameterValue::FromArchive(archive.data()), v);
  const auto bytes = v.value.ToBytes();
  EXPECT_EQ(PARAMVALUE::FromBytes(bytes.data()), v.value);
  const CParameterValue defaults;
  EXPECT_EQ(defaults.id, 0u);
  EXPECT_EQ(defaults.value.dataType, 8);
  EXPECT_EQ(defaults.value.GetPayloadBits(), 0u);
}

}  // namespace
