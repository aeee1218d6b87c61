// quenvar-cli run as a user runs it, against a small catalogue of our own.
#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

using quenvar::test::TempDir;
using quenvar::test::WriteFile;

namespace {

// Parameters 202 and 240 have only English names, and 202 has only English value texts, so German
// output shows -error- for them. 202's AccessType Rw is expected to come out as unrecognised.
const char* kCatalogue =
    "[Rootfolder]\nNrOfSubfolders=1\nNrOfParameters=1\nFolderName=Wurzel\nFolderName_en=Root\n"
    "Folder1=Setup\nParameter1=100\n"
    "[Setup]\nNrOfParameters=2\nFolderName=Einstellungen\nFolderName_en=Setup\n"
    "Parameter1=202\nParameter2=240\n"
    "[100]\nParameterName=Netzfrequenz\nParameterName_en=Mains frequency\nUnit=Hz\n"
    "ModbusAddress=1000\nDataType=8\nPrecision=2\nAccessType=ro\n"
    "HelpText=Frequenz\nHelpText_en=Frequency of the mains\n"
    "[202]\nParameterName_en=Control\nDataType=5\nAccessType=Rw\nNrOfValues=2\n"
    "Text_en1=direct OFF\nText_en2=direct ON\nModbusAddress=2004\n"
    "[240]\nParameterName_en=IP address\nDataType=7\nAccessType=rw\n";

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    catalogue_ = dir_.File("Catalogue.ini");
    WriteFile(catalogue_, kCatalogue);
  }

  // Only stdout comes through the pipe; stderr goes to a file that is read after pclose. A run
  // ended by a signal reports exit code -1. Arguments are pasted in unquoted, so a test supplies
  // its own shell quoting, as in 'mains frequency'.
  Result Run(const std::string& args) {
    const std::string errFile = dir_.File("stderr");
    // A private settings folder, so that the user's own settings play no part.
    const std::string command = "XDG_CONFIG_HOME='" + dir_.Path() + "' '" QUENVAR_BIN_DIR
                                "/quenvar-cli' --catalogue '" + catalogue_ + "' " + args +
                                " 2>'" + errFile + "'";
    Result r{};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = quenvar::test::ReadFile(errFile);
    return r;
  }

  TempDir dir_;
  std::string catalogue_;
};

TEST_F(CliTest, TreeIndentsFoldersAndParameters) {
  const Result r = Run("tree");
  EXPECT_EQ(r.exitCode, 0);
  // Within a folder, subfolders come before the folder's own parameters. Each level is indented by
  // two spaces, and a tab separates the id from the name.
  EXPECT_EQ(r.out, "Root/\n  Setup/\n    202\tControl\n    240\tIP address\n  100\tMains frequency\n");
  EXPECT_EQ(Run("--lang de tree").out,
            "Wurzel/\n  Einstellungen/\n    202\t-error-\n    240\t-error-\n  100\tNetzfrequenz\n");
}

TEST_F(CliTest, DescribeByIdOrName) {
  const std::string expected =
      "id: 100\nname: Mains frequency\nunit: Hz\naddress: 1000\ntype: 8\nprecision: 2\n"
      "access: ro\nhelp: Frequency of the mains\nvalues: \n";
  EXPECT_EQ(Run("describe 100").out, expected);
  // Lookup by name ignores case.
  EXPECT_EQ(Run("describe 'mains frequency'").out, expected);
  const Result control = Run("describe 202");
  EXPECT_NE(control.out.find("access: ?\n"), std::string::npos);  // "Rw" is not a word
  EXPECT_NE(control.out.find("values: direct OFF|direct ON\n"), std::string::npos);

  const Result unknown = Run("describe 999");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("Parameter not found: 999"), std::string::npos);
  EXPECT_NE(Run("--lang de describe Nichts").err.find("Parameter nicht gefunden: Nichts"),
            std::string::npos);
}

TEST_F(CliTest, ConvertRawAndText) {
  struct Case {
    const char* args;
    const char* out;
    int exitCode;
  } cases[] = {
      {"convert 100 --raw 0x3FC00000", "raw=0x3FC00000 text=1,50\n", 0},
      {"convert 100 --text 12,5", "raw=0x41480000 text=12,50\n", 0},
      {"convert 202 --raw 12340001", "raw=0x00000001 text=direct ON\n", 0},  // 16 bits kept
      {"convert 202 --text 'DIRECT off'", "raw=0x00000000 text=direct OFF\n", 0},
      {"convert 202 --text nothing", "raw=0x0000FFFF text=-error-\n", 1},
      {"convert 240 --text 192.168.0.1", "raw=0xC0A80001 text=192.168.0.1\n", 0},
      {"convert 240 --text 10.0", "raw=0x00000000 text=0.0.0.0\n", 1},
      {"convert 100 --raw xyz", "", 2},
      {"convert 100", "", 2},
      {"convert 999 --raw 1", "", 1},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << ": " << r.err;
  }
}

TEST_F(CliTest, UsageErrorsSayWhatIsWrong) {
  // fr is not an accepted language, and the message quotes the offending option.
  const Result bad = Run("--lang fr tree");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--lang fr"), std::string::npos);
  const Result unknown = Run("frobnicate");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("Unknown command: frobnicate"), std::string::npos);
}

TEST_F(CliTest, MissingCatalogueFallsBackToTheShippedOne) {
  catalogue_ = dir_.File("absent.ini");
  // A catalogue path that does not exist still yields 202 at address 2004, so the program takes
  // the parameter definitions from elsewhere instead of failing.
  const Result r = Run("describe 202");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("address: 2004"), std::string::npos);
}

}  // namespace
