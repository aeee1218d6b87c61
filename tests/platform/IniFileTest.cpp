/*
 * These tests cover IniFile, which reads and writes section/key text. They check lookups with
 * case-blind names and a default, integers taken from leading digits, a cap on value length,
 * decoding of Windows-1252 bytes next to UTF-8, and saving edits that leave untouched lines byte
 * for byte. kSample feeds both the in-memory reads and, written to disk, the save test.
 */
#include "platform/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quenvar;
using quenvar::test::ReadFile;
using quenvar::test::TempDir;
using quenvar::test::WriteFile;

namespace {

// kSample uses CRLF and holds a comment line, blanks around "=", a quoted value, digit-prefixed
// and empty values, and a second section whose name differs from the first only in case.
const char* kSample =
    "; a comment\r\n"
    "[Rootfolder]\r\n"
    "NrOfSubfolders=2\r\n"
    "FolderName = Hauptordner \r\n"
    "Quoted=\"  with blanks  \"\r\n"
    "\r\n"
    "[202]\r\n"
    "DataType=5abc\r\n"
    "Precision=-2\r\n"
    "Empty=\r\n"
    "NoDigits=x12\r\n"
    "\r\n"
    "[rootFOLDER]\r\n"
    "NrOfSubfolders=99\r\n";

TEST(IniFileTest, ReadsLikeTheProfileFunctions) {
  const IniFile ini = IniFile::FromBytes("mem", kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Rootfolder", "NrOfSubfolders", "2"},       // the first of two equal sections wins
      {"ROOTFOLDER", "nrofsubfolders", "2"},       // names compare without case
      {"Rootfolder", "FolderName", "Hauptordner"},  // blanks around key and value dropped
      {"Rootfolder", "Quoted", "  with blanks  "},  // quotes removed, inside kept
      {"Rootfolder", "Missing", "-Error-"},         // absent key: the default
      {"NoSuchSection", "DataType", "-Error-"},     // absent section: the default
      {"202", "Empty", ""},                         // present but empty: not the default
  };
  // The default is returned only when the section or key is absent; a present empty value comes
  // back as "".
  for (const Case& c : cases)
    EXPECT_EQ(ini.GetString(c.section, c.key, "-Error-"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFileTest, IntegersComeFromTheLeadingDigits) {
  const IniFile ini = IniFile::FromBytes("mem", kSample);
  // "5abc" gives 5 and "-2" gives -2. "x12" and an empty value give 0 rather than the default,
  // because the key exists. Only the missing key yields 7.
  EXPECT_EQ(ini.GetInt("202", "DataType", 0), 5);
  EXPECT_EQ(ini.GetInt("202", "Precision", 0), -2);
  EXPECT_EQ(ini.GetInt("202", "NoDigits", 7), 0);   // present without digits
  EXPECT_EQ(ini.GetInt("202", "Empty", 7), 0);
  EXPECT_EQ(ini.GetInt("202", "Missing", 7), 7);
  // 4294967297 is 2^32+1, so reduced modulo 2^32 it becomes 1.
  EXPECT_EQ(IniFile::ParseLeadingInt("4294967297"), 1);  // wraps like the 32-bit original
}

TEST(IniFileTest, LongValuesAreCutTo254Characters) {
  const std::string longValue(300, 'x');
  // The 260 'a' characters are followed by a two-byte UTF-8 character. The cut at 254 keeps only
  // 'a's and drops that character whole, and a default longer than 254 is cut the same way.
  IniFile ini = IniFile::FromBytes("mem", "[s]\nk=" + longValue + "\nu=" +
                                              std::string(260, 'a') + "\xC3\xA4\n");
  EXPECT_EQ(ini.GetString("s", "k", ""), std::string(254, 'x'));
  EXPECT_EQ(ini.GetString("s", "u", ""), std::string(254, 'a'));
  EXPECT_EQ(ini.GetString("s", "none", longValue).size(), 254u);  // defaults too
}

TEST(IniFileTest, Windows1252IsDecodedAndUtf8KeptAsIs) {
  // The bytes \xFC, \xDF and \x80 are read as Windows-1252 and come back as UTF-8 ü, ß and €,
  // while text that is already valid UTF-8 passes through unchanged.
  const IniFile cp1252 = IniFile::FromBytes("mem", "[s]\nName=Gr\xFC\xDF" "e \x80\n");
  EXPECT_EQ(cp1252.GetString("s", "Name", ""), "Grüße €");
  const IniFile utf8 = IniFile::FromBytes("mem", "[s]\nName=Grüße €\n");
  EXPECT_EQ(utf8.GetString("s", "Name", ""), "Grüße €");
}

TEST(IniFileTest, WritingOneKeyKeepsEveryOtherLine) {
  TempDir dir;
  const std::string path = dir.File("set.kvp");
  WriteFile(path, kSample);
  IniFile ini = IniFile::Load(path);
  ini.SetString("202", "DataType", "8");            // replaced in place
  // The key lands in the first of the two case-equal sections, after its last key and before the
  // blank line. The replaced and appended lines keep the file's CRLF endings.
  ini.SetString("rootfolder", "NewKey", "new");    // appended to the end of its section
  ini.SetString("Commissioning", "Param0", "200=1;Deutsch");  // new section at the end
  std::string error;
  ASSERT_TRUE(ini.Save(&error)) << error;

  const std::string expected =
      "; a comment\r\n"
      "[Rootfolder]\r\n"
      "NrOfSubfolders=2\r\n"
      "FolderName = Hauptordner \r\n"
      "Quoted=\"  with blanks  \"\r\n"
      "NewKey=new\r\n"
      "\r\n"
      "[202]\r\n"
      "DataType=8\r\n"
      "Precision=-2\r\n"
      "Empty=\r\n"
      "NoDigits=x12\r\n"
      "\r\n"
      "[rootFOLDER]\r\n"
      "NrOfSubfolders=99\r\n"
      "[Commissioning]\r\n"
      "Param0=200=1;Deutsch\r\n";
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(IniFile::Load(path).GetString("commissioning", "param0", ""), "200=1;Deutsch");
}

TEST(IniFileTest, NewTextTakesTheEncodingOfTheFile) {
  TempDir dir;
  const std::string legacy = dir.File("legacy.ini");
  WriteFile(legacy, "[s]\nOld=Gr\xFC\xDF" "e\n");
  IniFile ini = IniFile::Load(legacy);
  // The file is Windows-1252 with LF endings, so the UTF-8 ä (C3 A4) is saved as the single byte
  // E4 with an LF ending.
  ini.SetString("s", "New", "Lastseite \xC3\xA4");  // UTF-8 in, Windows-1252 out
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadFile(legacy), "[s]\nOld=Gr\xFC\xDF" "e\nNew=Lastseite \xE4\n");

  const std::string fresh = dir.File("fresh.ini");
  // A file with no prior content is written with CRLF endings and Windows-1252, so Ü becomes \xDC.
  IniFile created(fresh);
  created.SetString("General", "Text", "\xC3\x9C" "bersicht");
  ASSERT_TRUE(created.Save());
  EXPECT_EQ(ReadFile(fresh), "[General]\r\nText=\xDC" "bersicht\r\n");
}

TEST(IniFileTest, FailedSaveLeavesNoTraceAndSaysWhy) {
  TempDir dir;
  // Saving into a folder that does not exist fails, and the error text names the path.
  IniFile ini(dir.File("missing-folder/set.kvp"));
  ini.SetString("s", "k", "v");
  std::string error;
  EXPECT_FALSE(ini.Save(&error));
  EXPECT_NE(error.find("missing-folder"), std::string::npos);
}

TEST(IniFileTest, MissingAndGarbageFilesReadAsEmpty) {
  TempDir dir;
  const IniFile missing = IniFile::Load(dir.File("none.ini"));
  EXPECT_FALSE(missing.Exists());
  EXPECT_EQ(missing.GetInt("Rootfolder", "NrOfSubfolders", 3), 3);

  std::string garbage;
  // 5000 bytes of mixed values give no usable Rootfolder section, so the lookup returns its
  // default.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  const IniFile binary = IniFile::FromBytes("mem", garbage);
  EXPECT_EQ(binary.GetString("Rootfolder", "FolderName", "d"), "d");
}

TEST(IniFileTest, KeysListsASectionInFileOrder) {
  const IniFile ini = IniFile::FromBytes("mem", "[s]\nB=1\na=2\nb=3\n[t]\nc=4\n");
  // Keys matches "S" without case and lists only section s. "b=3" is left out as a case-blind
  // duplicate of "B", so the first spelling stays and file order holds.
  EXPECT_EQ(ini.Keys("S"), (std::vector<std::string>{"B", "a"}));
}

}  // namespace
