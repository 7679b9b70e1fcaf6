#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/cli_run.h"
#include "support/firmware_fixtures.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using test::CliResult;
using test::RunCli;

const std::array<std::uint32_t, 4> kLoaderWords{0x10, 0x20, 0x30, 0x40};
constexpr char kChecking[] = "Проверка целостности файла...\n";
constexpr char kDamaged[] = "Проверка целостности файла...\nФайл поврежден.\n";

// A file for a check command and what the check says of it.
struct FileCase {
  const char* name;
  Bytes bytes;
  int status;
  std::string out;
};

class CheckCommandsTest : public test::TempFolderTest {
 protected:
  void ExpectChecks(const char* command, std::span<const FileCase> cases) {
    for (const FileCase& c : cases) {
      const CliResult result = RunCli({command, Write(c.name, c.bytes)});
      EXPECT_EQ(result.status, c.status) << c.name;
      EXPECT_EQ(result.out, c.out) << c.name;
      EXPECT_EQ(result.err, "") << c.name;
    }
  }
};

TEST_F(CheckCommandsTest, CheckPackage) {
  const Bytes valid = test::MakePldPackage("2.00.1", "T-4700_CFG", kLoaderWords, test::PatternBytes(96));
  Bytes tampered = valid;
  std::swap_ranges(tampered.begin() + 24, tampered.begin() + 28, tampered.begin() + 28);
  Bytes extended = valid;
  extended.insert(extended.end(), 8, 0xFF);
  const FileCase cases[] = {
      {"valid.pld", valid, 0,
       std::string(kChecking) + "OK.\nПО версии: 2.00.1   для устройства: T-4700_CFG      \n"},
      {"tampered.pld", tampered, 1, kDamaged},
      {"extended.pld", extended, 1, kDamaged},
      {"short.pld", Bytes(valid.begin(), valid.begin() + 47), 1, kDamaged},
      {"empty.pld", {}, 1, kDamaged},
  };
  ExpectChecks("check-package", cases);
}

TEST_F(CheckCommandsTest, CheckVoiceFile) {
  const Bytes valid = test::MakeVoiceFile("VOICE-0042", 110);
  Bytes longer = valid;
  longer.push_back(0);
  Bytes badCrc = valid;
  badCrc[40] ^= 0x10;
  const FileCase cases[] = {
      {"valid.bin", valid, 0, std::string(kChecking) + "OK.\nВерсия: VOICE-004\n"},
      {"longer.bin", longer, 1, kDamaged},
      {"bad-crc.bin", badCrc, 1, kDamaged},
      {"short.bin", Bytes(15, 0), 1, kDamaged},
      {"empty.bin", {}, 1, kDamaged},
  };
  ExpectChecks("check-voice-file", cases);
}

TEST_F(CheckCommandsTest, UnreadableFileGivesOneLineNamingItAndStatus2) {
  fs::create_directories(folder_ / "folder.bin");
  struct Case {
    std::string path;
    std::string err;
  };
  const std::string missing = (folder_ / "missing.pld").string();
  const std::string folder = (folder_ / "folder.bin").string();
  const Case cases[] = {
      {missing, "t4700: cannot open " + missing + ": No such file or directory\n"},
      {folder, "t4700: cannot read " + folder + ": Is a directory\n"},
  };
  for (const char* command : {"check-package", "check-voice-file"}) {
    for (const Case& c : cases) {
      const CliResult result = RunCli({command, c.path});
      EXPECT_EQ(result.status, kExitUsage) << command << ' ' << c.path;
      EXPECT_EQ(result.out, "") << command << ' ' << c.path;
      EXPECT_EQ(result.err, c.err) << command << ' ' << c.path;
    }
  }
}

}  // namespace
}  // namespace t4700::cli
