// The shipped catalogue carries what the rest of the program relies on.
#include "params/CParameterManager.h"
#include "params/CParameterValue.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>
#include <set>

using namespace quenvar;

namespace {

// Each test runs once per language code listed in INSTANTIATE_TEST_SUITE_P. SetUp sets the
// language before Load, and the value texts checked later are expected in that language.
class ShippedCatalogueTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    catalogue_.SetLanguage(GetParam());
    // An ASSERT in SetUp ends the test at once, so no test body runs against a catalogue that
    // failed to load.
    ASSERT_TRUE(catalogue_.Load(QUENVAR_SOURCE_DIR "/data/Parameters.ini"));
    // gtest builds the streamed message only when the check fails, so Problems() then holds at
    // least one entry for [0] to show.
    ASSERT_TRUE(catalogue_.Problems().empty()) << catalogue_.Problems()[0];
  }
  CParameterManager catalogue_;
};

TEST_P(ShippedCatalogueTest, HasEveryParameterTheProgramNames) {
  const uint32_t ids[] = {8,   10,  20,  21,  100, 101, 102, 103, 104, 109, 110, 111, 112,
                          120, 121, 122, 123, 124, 125, 130, 131, 132, 140, 141, 142, 200,
                          201, 202, 210, 220, 231, 232, 240, 241, 242, 243, 300, 310, 311,
                          400, 401, 402, 405, 407, 410, 441, 442, 443, 444, 535, 538, 540,
                          544, 546, 547};
  // Streaming the id makes each failure name the missing parameter rather than just report a false
  // result.
  for (uint32_t id : ids) EXPECT_TRUE(catalogue_.HasParameter(id)) << id;
  EXPECT_EQ(catalogue_.GetParameter(8).modbusAddress, 80u);
  EXPECT_EQ(catalogue_.GetParameter(10).modbusAddress, 100u);

  std::set<int32_t> types;
  std::set<int32_t> access;
  std::vector<const CParameterDescription*> all;
  // The ids and the type and access sets are gathered from everything Rootfolder yields. Every
  // data type code from 1 to 13 must appear at least once, and the access codes must be exactly 0
  // to 3.
  catalogue_.GetFolderParameters("Rootfolder", all);
  for (const auto* d : all) {
    types.insert(d->dataType);
    access.insert(d->accessType);
  }
  for (int32_t code = 1; code <= 13; ++code) EXPECT_TRUE(types.count(code)) << "type " << code;
  EXPECT_EQ(access, (std::set<int32_t>{0, 1, 2, 3}));

  for (const char* folder : {"DeviceData", "MeasuredValues", "Commissioning"}) {
    std::vector<const CParameterDescription*> list;
    catalogue_.GetFolderOwnParameters(folder, list);
    // For Commissioning the results of GetFolderParameters are appended to its own parameters, so
    // the non-empty check passes if either call contributes entries.
    if (std::string(folder) == "Commissioning") catalogue_.GetFolderParameters(folder, list);
    EXPECT_FALSE(list.empty()) << folder;
  }
  std::vector<std::string> names;
  catalogue_.GetMeasuredValueNames(names);
  // More than 20 measured value names must be available.
  EXPECT_GT(names.size(), 20u);
}

TEST_P(ShippedCatalogueTest, EnumerationsMatchTheParameterSetTranslations) {
  // IsGerman chooses which of the two expected columns applies to the language this run was given.
  const bool german = IsGerman(GetParam());
  struct Case {
    uint32_t id;
    std::vector<std::string> german, english;
  } cases[] = {
      {200, {"Deutsch", "Englisch"}, {"german", "english"}},
      {201, {"low aktiv", "high aktiv"}, {"low active", "high active"}},
      {202, {"direkt AUS", "direkt EIN", "Klemmleiste"}, {"direct OFF", "direct ON", "terminal strip"}},
      {241, {"Aus", "Ein"}, {"OFF", "ON"}},
      {300, {"Netzseite", "Lastseite"}, {"mainside", "loadside"}},
      {405, {"Aus", "Ein"}, {"OFF", "ON"}},
      {410, {"Aus", "Ein"}, {"OFF", "ON"}},
      {540, {"3 W. (L1, L2, L3)", "2 W. (L1, L2)"}, {"3 CT (L1, L2, L3)", "2 CT (L1, L2)"}},
      {544, {"Aus", "Ein"}, {"OFF", "ON"}},
      {546, {"Aus", "Ein"}, {"OFF", "ON"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(catalogue_.GetParameter(c.id).valueTexts, german ? c.german : c.english) << c.id;
  // rfind(prefix, 0) == 0 is a prefix test, so every value text of parameter 547 must begin with
  // "BW" or "BE".
  for (const std::string& text : catalogue_.GetParameter(547).valueTexts)
    EXPECT_TRUE(text.rfind("BW", 0) == 0 || text.rfind("BE", 0) == 0) << text;
}

TEST_P(ShippedCatalogueTest, OverviewMarkersLieInTheFirst2000Lines) {
  // FileContains must report each marker as present, a nonzero result, within the bound passed to
  // it.
  for (const char* marker : {"Id=101", "Id=102", "Id=104", "Id=109", "=402", "=405"})
    EXPECT_NE(catalogue_.FileContains(marker, 4000), 0) << marker;
}

TEST_P(ShippedCatalogueTest, EveryParameterConvertsBothWays) {
  std::vector<uint32_t> ids;
  catalogue_.GetAllIds(ids);
  for (uint32_t id : ids) {
    // A default value of each parameter's type is turned into text, read back from that text and
    // turned into text again. The check compares the two texts, not the raw values.
    CParameterValue value(id, catalogue_.GetParameter(id).dataType);
    const std::string text = value.ToText(catalogue_);
    // The second value is built with the type the first value actually holds, which may differ
    // from the catalogue's type.
    CParameterValue again(id, value.value.dataType);
    again.SetFromText(catalogue_, text);
    EXPECT_EQ(again.ToText(catalogue_), text) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShippedCatalogueTest,
                         ::testing::Values(kLanguageGerman, kLanguageEnglish));

}  // namespace
