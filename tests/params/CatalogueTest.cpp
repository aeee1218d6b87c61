/*
 * Checks how CParameterManager turns an INI catalogue into a folder tree and parameter
 * descriptions. The tests load the fixture's small catalogue or an inline text in English or
 * German, then query names, units, defaults, access words, lookups and their exceptions, folder
 * listings, transfer ids, FileContains and the tree fill. The last tests feed empty, random,
 * cyclic, oversized and deeply nested files and expect a usable root and, where given, a problem
 * word.
 */
#include "params/CParameterManager.h"
#include "params/CTreeNode.h"

#include "CatalogueFixture.h"

#include <gtest/gtest.h>

using namespace quenvar;
using quenvar::test::kSmallCatalogue;
using quenvar::test::LoadedCatalogue;

namespace {

std::vector<uint32_t> Ids(const std::vector<const CParameterDescription*>& list) {
  std::vector<uint32_t> ids;
  for (const auto* d : list) ids.push_back(d->id);
  return ids;
}

TEST(CatalogueTest, SectionRuleBuildsFoldersAndParameters) {
  LoadedCatalogue c(kSmallCatalogue, kLanguageEnglish);
  ASSERT_TRUE(c.Loaded());
  const auto& root = static_cast<const CTreeNode&>(*c->Root());
  EXPECT_EQ(root.GetName(), "Root");
  ASSERT_EQ(root.ChildCount(), 4);
  EXPECT_FALSE(root.Child(0).IsLeaf());
  EXPECT_EQ(root.Child(0).GetName(), "Device data");
  // A folder with only the other language's name and no counts reads as a parameter.
  EXPECT_TRUE(root.Child(2).IsLeaf());
  EXPECT_EQ(root.Child(2).GetName(), "-error-");
  EXPECT_TRUE(root.Child(3).IsLeaf());  // parameters follow the subfolders

  std::vector<uint32_t> all;
  c->GetAllIds(all);
  // Depth first, subfolders before a folder's own parameters: Setup's 200, 240, 1234 inside
  // DeviceData, then DeviceData's 8 and 5, MeasuredValues' 100 and 22, the OnlyGerman leaf as id
  // 0, and last the root's 150. [100] carries Id=101, yet 100 is listed.
  EXPECT_EQ(all, (std::vector<uint32_t>{200, 240, 1234, 8, 5, 100, 22, 0, 150}));
}

TEST(CatalogueTest, LanguageSelectsKeysAndUnits) {
  struct Case {
    int language;
    uint32_t id;
    const char* name;
    const char* unit;
  } cases[] = {
      {kLanguageEnglish, 150, "Temperature", "degree Celsius"},
      {kLanguageGerman, 150, "Temperatur", "Grad Celsius"},
      {kLanguageEnglish, 5, "Phase angle", "degree"},
      {kLanguageGerman, 5, "-error-", "Grad"},  // no German name: the default
      {kLanguageGerman, 240, "-error-", "Degree"},  // a capital is not the unit rule's word
      {kLanguageGerman, 8, "Gerätezustand", ""},
  };
  // A fresh catalogue per case, loaded in that case's language. German units translate only the
  // exact lower-case words, so "degree Celsius" becomes "Grad Celsius" while "Degree" on 240 stays
  // as written.
  for (const Case& k : cases) {
    LoadedCatalogue c(kSmallCatalogue, k.language);
    const CParameterDescription d = c->GetParameter(k.id);
    EXPECT_EQ(d.name, k.name) << k.id << " in " << k.language;
    EXPECT_EQ(d.unit, k.unit) << k.id << " in " << k.language;
  }
  LoadedCatalogue german(kSmallCatalogue, kLanguageGerman);
  // NrOfValues=3 but only Text1 and Text2 exist, so the third slot holds the placeholder.
  EXPECT_EQ(german->GetParameter(200).valueTexts,
            (std::vector<std::string>{"Deutsch", "Englisch", "-NoValue-"}));
  EXPECT_EQ(german->GetParameter(200).helpText, "Sprache der Anzeige");
}

TEST(CatalogueTest, MissingKeysTakeTheirDefaults) {
  LoadedCatalogue c(kSmallCatalogue, kLanguageEnglish);
  const CParameterDescription counter = c->GetParameter(1234);
  // [1234] has only a name and a data type; every other field here takes its default.
  EXPECT_EQ(counter.modbusAddress, 1u);
  EXPECT_EQ(counter.precision, 0);
  EXPECT_EQ(counter.accessType, AccessType::ReadOnly);
  EXPECT_EQ(counter.helpText, "No help available");
  EXPECT_EQ(counter.unit, "");
  EXPECT_FALSE(counter.HasValueTexts());
  EXPECT_EQ(c->GetParameter(8).dataType, 9);
  EXPECT_EQ(c->GetParameter(5).precision, 25);

  const CParameterDescription language = c->GetParameter(200);
  EXPECT_EQ(language.GetNrOfValues(), 3);
  // Value texts index from 0: index 2 is the missing Text3, index 3 lies past NrOfValues and -1
  // before the start.
  EXPECT_EQ(language.GetValueText(2), "-NoValue-");
  EXPECT_EQ(language.GetValueText(3), "-error-");
  EXPECT_EQ(language.GetValueText(-1), "-error-");
  // In English the texts are german and english, matched without case, so ENGLISH finds index 1.
  EXPECT_EQ(language.FindValueText("ENGLISH"), 1);
  EXPECT_EQ(language.FindValueText("french"), -1);
}

TEST(CatalogueTest, AccessWordsCompareWithCase) {
  LoadedCatalogue c(kSmallCatalogue, kLanguageEnglish);
  EXPECT_EQ(c->GetParameter(150).accessType, AccessType::Unknown);  // "RW"
  EXPECT_EQ(c->GetParameter(5).accessType, AccessType::Constant);
  EXPECT_EQ(c->GetParameter(240).accessType, AccessType::WriteOnly);
  EXPECT_FALSE(AccessType::AllowsRead(AccessType::Unknown));
  EXPECT_FALSE(AccessType::AllowsWrite(AccessType::Unknown));
  // Only the unrecognised word produces a problem; parameters with no AccessType key, such as [8],
  // report nothing.
  ASSERT_EQ(c->Problems().size(), 1u);
  EXPECT_NE(c->Problems()[0].find("\"RW\""), std::string::npos);
}

TEST(CatalogueTest, LookupsAndTheirExceptions) {
  LoadedCatalogue english(kSmallCatalogue, kLanguageEnglish);
  EXPECT_EQ(english->GetId("mains FREQUENCY"), 100u);  // the first match, without case
  EXPECT_EQ(english->GetDataType("Counter"), 4);
  EXPECT_EQ(english->GetName(150), "Temperature");
  EXPECT_TRUE(english->HasParameter(22));
  EXPECT_FALSE(english->HasParameter(999));

  // Runs a call and returns the CParameterException message, or a marker text when nothing was
  // thrown, so messages compare as plain strings.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const CParameterException& e) {
      return e.Message();
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([&] { english->GetParameter(999); }), "Parameter not found: 999");
  EXPECT_EQ(message([&] { english->GetParameter("Nothing"); }), "Parameter not found: Nothing");
  EXPECT_EQ(message([&] { english->GetName(7); }), "Parameter not found: 7");
  LoadedCatalogue german(kSmallCatalogue, kLanguageGerman);
  EXPECT_EQ(message([&] { german->GetId("Nichts"); }), "Parameter nicht gefunden: Nichts");

  // A catalogue with no folder named MeasuredValues, neither as section nor as display name.
  LoadedCatalogue noMeasured("[Rootfolder]\nNrOfParameters=1\nParameter1=5\n", kLanguageGerman);
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(message([&] { noMeasured->GetMeasuredValueNames(names); }),
            "Sektion nicht gefunden: MeasuredValues");
}

TEST(CatalogueTest, FolderQueries) {
  LoadedCatalogue c(kSmallCatalogue, kLanguageEnglish);
  std::vector<const CParameterDescription*> list;
  c->GetFolderParameters("DeviceData", list);  // by section name, whole subtree
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{200, 240, 1234, 8, 5}));
  list.clear();
  c->GetFolderOwnParameters("Device data", list);  // by display name, own parameters only
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{8, 5}));
  list.clear();
  c->GetFolderParameters("Temperature", list);  // a parameter is no folder
  c->GetFolderParameters("Nowhere", list);
  EXPECT_TRUE(list.empty());

  std::vector<std::string> names;
  c->GetMeasuredValueNames(names);
  // Ids are right-aligned to the widest id in the list: 100 has three digits, so 22 gets one
  // leading space.
  EXPECT_EQ(names, (std::vector<std::string>{"100 Mains frequency", " 22 Mains frequency"}));
  LoadedCatalogue wide("[Rootfolder]\nNrOfParameters=2\nFolderName_en=MeasuredValues\n"
                       "Parameter1=5\nParameter2=1234\n[5]\nParameterName_en=A\n[1234]\n"
                       "ParameterName_en=B\n",
                       kLanguageEnglish);
  // The folder is found by the root's display name; names is replaced, not extended, and the
  // widest id 1234 gives width four, so 5 gets three spaces.
  wide->GetMeasuredValueNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"  5 A", "1234 B"}));
}

TEST(CatalogueTest, TransferIdsListFolderParametersFrom200) {
  LoadedCatalogue c(kSmallCatalogue, kLanguageEnglish);
  EXPECT_EQ(c->TransferIds(), (std::vector<uint32_t>{200, 240, 1234}));
  // More than 256 are all kept: a parameter set sends every one of them.
  std::string big = "[Rootfolder]\nNrOfParameters=300\n";
  // Parameter i is id 199 + i, so the ids run from 200 to 499.
  for (int i = 1; i <= 300; ++i) big += "Parameter" + std::to_string(i) + "=" + std::to_string(199 + i) + "\n";
  LoadedCatalogue many(big, kLanguageEnglish);
  EXPECT_EQ(many->TransferIds().size(), 300u);
  EXPECT_EQ(many->TransferIds().back(), 499u);
}

TEST(CatalogueTest, FileContainsLooksAtTheFirstHalfLimitLines) {
  std::string text = "Id=104 on the first line\n";
  for (int i = 1; i < 2500; ++i) text += "line " + std::to_string(i) + "\n";
  text.replace(text.find("line 7\n"), 6, "Id=101");
  text.replace(text.find("line 1999\n"), 9, "Id=109   ");
  text.replace(text.find("line 2000\n"), 9, "Id=102   ");
  LoadedCatalogue c(text, kLanguageEnglish);
  EXPECT_EQ(c->FileContains("Id=101", 4000), 14);  // line 8 (index 7) gives 2 * 7
  EXPECT_EQ(c->FileContains("Id=109", 4000), 2 * 1999);
  EXPECT_EQ(c->FileContains("Id=102", 4000), 0);  // line 2001 lies beyond 2000 lines
  EXPECT_EQ(c->FileContains("Id=104", 4000), 0);  // a first-line match looks like none
  // A match at line index i returns 2 * i and counts only while 2 * i is below the limit: index 7
  // gives 14, rejected at limit 14 and accepted at 15.
  EXPECT_EQ(c->FileContains("Id=101", 14), 0);
  EXPECT_EQ(c->FileContains("Id=101", 15), 14);
}

TEST(CatalogueTest, FillTreeInsertsFoldersOnly) {
  struct Recorder : TreeControl {
    std::vector<std::string> lines;
    Handle next = 1;
    // Records each insertion as one string and hands out handles 2, 3, 4 and so on in call order;
    // image, selected image and data are joined without spaces, so 010 means 0, 1 and 0.
    Handle InsertItem(Handle parent, Handle after, const std::string& text, int image,
                      int selectedImage, std::intptr_t data) override {
      lines.push_back(std::to_string(parent) + (after == kInsertAtEnd ? " end " : " after " + std::to_string(after) + " ") + text +
                      " " + std::to_string(image) + std::to_string(selectedImage) +
                      std::to_string(data));
      return ++next;
    }
  } recorder;
  LoadedCatalogue c(kSmallCatalogue, kLanguageEnglish);
  c->FillTree(recorder, TreeControl::kRoot);
  // Root gets handle 2, Device data 3, Setup 4; Measured values goes under Root after Device data.
  // Leaves, including the OnlyGerman folder read as a parameter, are not inserted.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"0 end Root 010", "2 end Device data 010",
                                                      "3 end Setup 010",
                                                      "2 after 3 Measured values 010"}));
}

TEST(CatalogueTest, MissingFileFallsBackToParametersIni) {
  CParameterManager catalogue;
  EXPECT_TRUE(catalogue.Load("/nonexistent/dlParameters.ini"));  // the shipped one beside us
  EXPECT_NE(catalogue.CataloguePath().find("Parameters.ini"), std::string::npos);
  EXPECT_TRUE(catalogue.HasParameter(202));
  ASSERT_EQ(catalogue.Problems().size(), 1u);  // the user learns which file is in use
  EXPECT_NE(catalogue.Problems()[0].find("/nonexistent/dlParameters.ini not found"), std::string::npos);
}

// Broken or hostile files load without crash or hang and say what was wrong.
TEST(CatalogueTest, BrokenCataloguesLoadSafely) {
  std::string garbage;
  // A reproducible byte stream: the top byte of i times a fixed multiplier, needing no data file.
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 2654435761u) >> 24);
  struct Case {
    const char* what;
    std::string text;
    const char* problem;  // a word the problem report must contain, or nullptr
  } cases[] = {
      {"empty", "", nullptr},
      {"garbage", garbage, nullptr},
      {"self", "[Rootfolder]\nNrOfSubfolders=1\nFolder1=Rootfolder\n", "contains itself"},
      {"cycle", "[Rootfolder]\nNrOfSubfolders=1\nFolder1=A\n[A]\nNrOfSubfolders=1\nFolder1=B\n"
                "[B]\nNrOfSubfolders=1\nFolder1=a\n",
       "contains itself"},
      {"huge counts", "[Rootfolder]\nNrOfSubfolders=2000000000\nNrOfParameters=2000000000\n",
       "too many entries"},
      {"huge values", "[Rootfolder]\nNrOfValues=2147483647\n", "too many"},
      {"negative counts", "[Rootfolder]\nNrOfSubfolders=-5\nNrOfParameters=-1\n", nullptr},
  };
  // Each case must load to a non-null root and survive a full id walk. In the cycle case Folder1=a
  // reaches section A again, which must be reported as self-containment.
  for (const Case& k : cases) {
    LoadedCatalogue c(k.text, kLanguageEnglish);
    ASSERT_NE(c->Root(), nullptr) << k.what;
    std::vector<uint32_t> ids;
    c->GetAllIds(ids);
    std::string problems;
    for (const auto& p : c->Problems()) problems += p + "\n";
    if (k.problem) {
      EXPECT_NE(problems.find(k.problem), std::string::npos) << k.what << ": " << problems;
    }
  }
  // An empty file reads as a single parameter "-error-" with id 0.
  LoadedCatalogue empty("", kLanguageEnglish);
  EXPECT_TRUE(empty->Root()->IsLeaf());
  EXPECT_EQ(empty->GetName(0), "-error-");
  EXPECT_THROW(empty->GetParameter(202), CParameterException);
}

TEST(CatalogueTest, DeepNestingStopsAtTheDepthLimit) {
  std::string text = "[Rootfolder]\nNrOfSubfolders=1\nFolder1=F1\n";
  // Sections F1 to F4999 each name the next as their only subfolder, a chain far deeper than 64.
  for (int i = 1; i < 5000; ++i)
    text += "[F" + std::to_string(i) + "]\nNrOfSubfolders=1\nFolder1=F" + std::to_string(i + 1) + "\n";
  LoadedCatalogue c(text, kLanguageGerman);
  ASSERT_FALSE(c->Problems().empty());
  EXPECT_NE(c->Problems()[0].find("64"), std::string::npos);
}

}  // namespace
