// write-table and write-table2 with their guards, in-process against the
// simulator: the list of changes, --dry-run, the backup of the unit's table
// (no write without it), --verify's verdict and exit status, and `backups`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ops/file_io.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

class TableWriteOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("t4700-guard-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  CommandResult Run(std::vector<std::string> args, const std::string& knobs = "") {
    if (!iniText.empty()) {
      std::string error;
      EXPECT_TRUE(WriteFileAtomically(folder / "t.ini", std::string_view(iniText), error)) << error;
    }
    args.insert(args.begin(), "t4700");
    for (const std::string& a : {knobs.empty() ? std::string("--simulate") : "--simulate=" + knobs,
                                 std::string("--sim-state"), (folder / "state").string(), std::string("--ini"),
                                 (folder / "t.ini").string()}) {
      args.push_back(a);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = t4700::cli::Run(static_cast<int>(argv.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {status, out, err};
  }

  Bytes Read(const fs::path& path) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, bytes, error)) << error;
    return bytes;
  }
  // Reads the unit's table into name and returns it.
  Bytes UnitTable(const std::string& command, const std::string& name) {
    const CommandResult r = Run({command, "-o", (folder / name).string()});
    EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
    return Read(folder / name);
  }
  std::string Changed(const std::string& name, Bytes table) {
    table[7] ^= 0x42;
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(folder / name, table, error)) << error;
    return (folder / name).string();
  }
  std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir)) {
      for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    }
    return files;
  }

  // Sets element 0 (a spin on the first page) of a TProg file to 55.
  std::string WithElement0At55(const std::string& name, const Bytes& table) {
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(folder / name, table, error)) << error;
    const CommandResult r = Run({"table", "set", (folder / name).string(), "0=55"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    return (folder / name).string();
  }

  fs::path folder;
  std::string iniText;
};

TEST_F(TableWriteOptionsTest, DryRunListsTheChangesAndLeavesTheUnitUntouched) {
  const Bytes before = UnitTable("read-table", "before.nld");
  const CommandResult r = Run({"write-table", WithElement0At55("new.nld", before), "--dry-run"});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Изменится в устройстве (TProg): 1\n"
                               "  [Настройки] 0 Предупредительный уровень датчика удара   (0-100): 5 -> 55\n"
                               "Пробный прогон: в устройство ничего не записано.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Проверка готовности")));
  EXPECT_EQ(UnitTable("read-table", "after.nld"), before);
  EXPECT_TRUE(FilesIn(folder / "backups").empty());
}

TEST_F(TableWriteOptionsTest, WriteListsTheChangesBeforeItStarts) {
  const Bytes before = UnitTable("read-table2", "before.bin");
  const CommandResult r = Run({"write-table2", Changed("new.bin", before)});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  const std::size_t list = r.out.find("Изменится в устройстве (TProg2): 1\n  [Настройки] 512 VIN: ");
  ASSERT_NE(list, std::string::npos) << r.out;
  EXPECT_LT(list, r.out.find("Проверка готовности устройства..."));
  EXPECT_NE(UnitTable("read-table2", "after.bin"), before);
}

struct NoBackupCase {
  const char* name;
  const char* knobs;      // the unit during the write
  const char* backupDir;  // --backup-dir; "@file": a plain file
  const char* ini;        // the ini file's text
  const char* reason;     // what the stderr line names
};

class NoBackupTest : public TableWriteOptionsTest, public ::testing::WithParamInterface<NoBackupCase> {};

TEST_P(NoBackupTest, NothingIsWrittenWithoutTheBackupUnlessAskedTo) {
  const NoBackupCase& c = GetParam();
  const Bytes before = UnitTable("read-table", "before.nld");
  std::ofstream(folder / "plain") << "not a folder";
  iniText = c.ini;
  std::vector<std::string> args{"write-table", Changed("new.nld", before)};
  if (*c.backupDir) {
    args.push_back("--backup-dir");
    args.push_back(std::string(c.backupDir) == "@file" ? (folder / "plain").string() : c.backupDir);
  }
  CommandResult r = Run(args, c.knobs);
  EXPECT_EQ(r.status, kExitFailed) << r.out << r.err;
  EXPECT_THAT(r.err, ::testing::MatchesRegex("t4700: write-table: nothing written, as [^\n]*\n"));
  EXPECT_THAT(r.err, HasSubstr(c.reason));
  EXPECT_THAT(r.out, Not(HasSubstr("Проверка готовности")));
  iniText.clear();
  EXPECT_EQ(UnitTable("read-table", "after.nld"), before);

  iniText = c.ini;
  args.push_back("--no-backup");
  r = Run(args, c.knobs);
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  iniText.clear();
  EXPECT_NE(UnitTable("read-table", "after.nld"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoBackupTest,
    ::testing::Values(NoBackupCase{"BadCrc", "bad-crc", "", "", "could not be read"},
                      NoBackupCase{"CutStream", "silent-after=3", "", "", "could not be read"},
                      NoBackupCase{"WrongReply", "wrong-reply", "", "", "could not be read"},
                      NoBackupCase{"BackupDirIsAFile", "", "@file", "", "Not a directory"},
                      NoBackupCase{"IniBackupDirUnwritable", "", "", "[PARAM]\r\nBackupDir=/proc/x\r\n", "/proc/x"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TableWriteOptionsTest, BackupsListsTheFolderNewestFirst) {
  CommandResult r = Run({"backups"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("No backups in "));

  const Bytes before = UnitTable("read-table", "before.nld");
  ASSERT_EQ(Run({"write-table", Changed("one.nld", before)}).status, kExitOk);
  ASSERT_EQ(Run({"write-table", (folder / "before.nld").string()}).status, kExitOk);
  std::ofstream(folder / "backups" / "SN0000ABCD_20991231_235959_TProg2.bin") << "other unit";
  std::ofstream(folder / "backups" / "notes.txt") << "not a backup";

  r = Run({"backups"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1].substr(0, 30), "0000ABCD  TProg2  2099-12-31 2");
  // The second write's backup is newer than the first's ("_2" within one second).
  EXPECT_THAT(lines[2], ::testing::StartsWith("00A1B2C3  TProg   20"));
  EXPECT_THAT(lines[3], ::testing::StartsWith("00A1B2C3  TProg   20"));
  EXPECT_EQ(Read(lines[3].substr(lines[3].find("  /") + 2)), before);

  r = Run({"backups", "--serial", "a1b2c3"});
  EXPECT_THAT(r.out, Not(HasSubstr("0000ABCD")));
  EXPECT_THAT(r.out, HasSubstr("00A1B2C3"));
  std::ofstream(folder / "plain") << "not a folder";
  EXPECT_EQ(Run({"backups", "--backup-dir", (folder / "plain").string()}).status, kExitUsage);
  EXPECT_EQ(Run({"backups", "--serial", "xyz"}).status, kExitUsage);
}

TEST_F(TableWriteOptionsTest, WriteKeepsTheUnitsTableBesideTheIniFileFirst) {
  const Bytes before = UnitTable("read-table", "before.nld");
  const CommandResult r = Run({"write-table", Changed("new.nld", before)});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;

  const std::vector<fs::path> backups = FilesIn(folder / "backups");
  ASSERT_EQ(backups.size(), 1u) << r.out;
  const std::string name = backups[0].filename().string();
  // std::regex: GoogleTest's own regex on Windows knows no classes or counts.
  EXPECT_TRUE(std::regex_match(name, std::regex("SN00A1B2C3_20[0-9]{6}_[0-9]{6}_TProg\\.nld"))) << name;
  EXPECT_EQ(Read(backups[0]), before);
  EXPECT_THAT(r.out, HasSubstr("Резервная копия таблицы: " + backups[0].string() + "\n"));
}

TEST_F(TableWriteOptionsTest, BackupDirAndNoBackup) {
  const Bytes before = UnitTable("read-table2", "before.bin");
  CommandResult r = Run({"write-table2", Changed("new.bin", before), "--backup-dir", (folder / "kept").string()});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  ASSERT_EQ(FilesIn(folder / "kept").size(), 1u) << r.out;
  EXPECT_EQ(Read(FilesIn(folder / "kept")[0]), before);
  EXPECT_THAT(FilesIn(folder / "kept")[0].string(), ::testing::EndsWith("_TProg2.bin"));

  r = Run({"write-table2", (folder / "before.bin").string(), "--no-backup"});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Резервная копия")));
  EXPECT_THAT(r.out, Not(HasSubstr("Читаем TProg2...")));
  EXPECT_FALSE(fs::exists(folder / "backups"));
}

struct VerifyCase {
  const char* name;
  const char* readCommand;
  const char* writeCommand;
  const char* knobs;
  int status;
  const char* verdict;
};

class VerifyTest : public TableWriteOptionsTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyTest, VerdictLineAndExitStatus) {
  const VerifyCase& c = GetParam();
  const Bytes before = UnitTable(c.readCommand, "before");
  const CommandResult r = Run({c.writeCommand, Changed("new", before), "--verify"}, c.knobs);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::EndsWith(std::string(c.verdict) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyTest,
    ::testing::Values(
        VerifyCase{"TProgKept", "read-table", "write-table", "", kExitOk,
                   "Проверка записи: ОК, таблица в устройстве совпадает с записанной."},
        VerifyCase{"TProgStoredWrong", "read-table", "write-table", "store-wrong", kExitFailed,
                   "Проверка записи: ОШИБКА! Таблица в устройстве отличается от записанной (различий: 1 байт, "
                   "первое по смещению 0)."},
        VerifyCase{"TProg2StoredWrong", "read-table2", "write-table2", "store-wrong", kExitFailed,
                   "Проверка записи: ОШИБКА! Таблица в устройстве отличается от записанной (различий: 1 байт, "
                   "первое по смещению 0)."}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace t4700::cli
