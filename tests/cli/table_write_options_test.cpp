// write-table and write-table2 with their guards, in-process against the
// simulator: the list of changes, --dry-run, the backup of the unit's table
// (no write without it), --verify's verdict and exit status, and `backups`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ops/file_io.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;
using test::CliResult;

// Runs write-table and write-table2 in-process against the simulator through Run, which first
// writes iniText as the folder's t.ini. After each write the tests read the unit back with
// read-table or read-table2 to judge whether the write reached it. Changed flips bits in one byte
// of a table read from the unit, so every write has something to change, and FilesIn lists a
// backup folder. The parameterised suites feed knobs that spoil the unit's replies and backup
// folders that cannot be used. They then check the exit status and the output lines of each
// outcome.
class TableWriteOptionsTest : public test::TempFolderTest {
 protected:
  // An empty iniText writes nothing, so the t.ini left by an earlier run stays in place. A
  // non-empty one is rewritten before every run, those inside UnitTable included, which is why
  // tests clear it before reading the unit back.
  CliResult Run(std::vector<std::string> args, const std::string& knobs = "") {
    if (!iniText.empty()) {
      std::string error;
      EXPECT_TRUE(WriteFileAtomically(folder_ / "t.ini", std::string_view(iniText), error)) << error;
    }
    return test::RunOnSimulator(std::move(args), folder_, knobs);
  }

  // Reads the unit's table into name and returns it.
  Bytes UnitTable(const std::string& command, const std::string& name) {
    const CliResult r = Run({command, "-o", In(name)});
    EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
    return Read(name);
  }
  std::string Changed(const std::string& name, Bytes table) {
    // XOR with 0x42 always changes the byte, so the written file differs from the unit's table in
    // exactly one byte, at offset 7.
    table[7] ^= 0x42;
    return Write(name, table);
  }
  // A missing folder, or a path that is not a folder, gives an empty list rather than an error, so
  // tests can assert that no backup was made.
  std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir)) {
      for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    }
    return files;
  }

  // Sets element 0 (a spin on the first page) of a TProg file to 55.
  std::string WithElement0At55(const std::string& name, const Bytes& table) {
    // The file is changed with the CLI's own table set command, so the dry-run test can expect one
    // change, from the unit's 5 to 55.
    const CliResult r = Run({"table", "set", Write(name, table), "0=55"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    return In(name);
  }

  std::string iniText;
};

TEST_F(TableWriteOptionsTest, DryRunListsTheChangesAndLeavesTheUnitUntouched) {
  const Bytes before = UnitTable("read-table", "before.nld");
  const CliResult r = Run({"write-table", WithElement0At55("new.nld", before), "--dry-run"});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Изменится в устройстве (TProg): 1\n"
                               "  [Настройки] 0 Предупредительный уровень датчика удара   (0-100): 5 -> 55\n"
                               "Пробный прогон: в устройство ничего не записано.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Проверка готовности")));
  // The unit reads back unchanged and no backups folder appears, so the dry run neither wrote the
  // table nor saved a copy.
  EXPECT_EQ(UnitTable("read-table", "after.nld"), before);
  EXPECT_TRUE(FilesIn(folder_ / "backups").empty());
}

TEST_F(TableWriteOptionsTest, WriteListsTheChangesBeforeItStarts) {
  const Bytes before = UnitTable("read-table2", "before.bin");
  const CliResult r = Run({"write-table2", Changed("new.bin", before)});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  // Byte 7 of the TProg2 table is listed as one change of element 512. The list must come before
  // the readiness check that starts the write.
  const std::size_t list = r.out.find("Изменится в устройстве (TProg2): 1\n  [Настройки] 512 VIN: ");
  ASSERT_NE(list, std::string::npos) << r.out;
  EXPECT_LT(list, r.out.find("Проверка готовности устройства..."));
  EXPECT_NE(UnitTable("read-table2", "after.bin"), before);
}

// One way the backup can fail. Each case runs twice, first without and then with --no-backup.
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
  // This file is made for every case: the @file case passes it as --backup-dir, and on Windows the
  // ini case names a folder inside it.
  std::ofstream(folder_ / "plain") << "not a folder";
  iniText = c.ini;
  std::vector<std::string> args{"write-table", Changed("new.nld", before)};
  // An empty backupDir string adds no --backup-dir option.
  if (*c.backupDir) {
    args.push_back("--backup-dir");
    args.push_back(std::string(c.backupDir) == "@file" ? (folder_ / "plain").string() : c.backupDir);
  }
  CliResult r = Run(args, c.knobs);
  EXPECT_EQ(r.status, kExitFailed) << r.out << r.err;
  // One line (GoogleTest's regular expressions on Windows have no brackets).
  EXPECT_THAT(r.err, ::testing::StartsWith("t4700: write-table: nothing written, as "));
  // The only newline is the last character, so the refusal is reported on exactly one line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr(c.reason));
  EXPECT_THAT(r.out, Not(HasSubstr("Проверка готовности")));
  iniText.clear();
  EXPECT_EQ(UnitTable("read-table", "after.nld"), before);

  iniText = c.ini;
  // The same arguments and knobs plus --no-backup must succeed and change the unit, so the refusal
  // above came from the backup step.
  args.push_back("--no-backup");
  r = Run(args, c.knobs);
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  iniText.clear();
  EXPECT_NE(UnitTable("read-table", "after.nld"), before);
}

// A backup folder named by the ini file that cannot be made (Windows has no
// /proc: a folder in the test's plain file, taken from the ini file's folder).
#ifdef _WIN32
constexpr char kUnwritableBackupIni[] = "[PARAM]\r\nBackupDir=plain\\x\r\n";
constexpr char kUnwritableBackupDir[] = "plain\\x";
#else
constexpr char kUnwritableBackupIni[] = "[PARAM]\r\nBackupDir=/proc/x\r\n";
constexpr char kUnwritableBackupDir[] = "/proc/x";
#endif

// Each case's name field becomes the test name. The first three knobs break reading the unit's
// table, which is reported as could not be read. The last two give a folder that cannot be made,
// and stderr must carry the system's message or the folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoBackupTest,
    ::testing::Values(NoBackupCase{"BadCrc", "bad-crc", "", "", "could not be read"},
                      NoBackupCase{"CutStream", "silent-after=3", "", "", "could not be read"},
                      NoBackupCase{"WrongReply", "wrong-reply", "", "", "could not be read"},
                      NoBackupCase{"BackupDirIsAFile", "", "@file", "", "Not a directory"},
                      NoBackupCase{"IniBackupDirUnwritable", "", "", kUnwritableBackupIni, kUnwritableBackupDir}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TableWriteOptionsTest, BackupsListsTheFolderNewestFirst) {
  CliResult r = Run({"backups"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("No backups in "));

  const Bytes before = UnitTable("read-table", "before.nld");
  // The first write backs up the original table. The second writes the original back and so backs
  // up the changed one.
  ASSERT_EQ(Run({"write-table", Changed("one.nld", before)}).status, kExitOk);
  ASSERT_EQ(Run({"write-table", (folder_ / "before.nld").string()}).status, kExitOk);
  // A backup of another unit dated far ahead should sort first. notes.txt does not follow the
  // backup name pattern and must not be listed.
  std::ofstream(folder_ / "backups" / "SN0000ABCD_20991231_235959_TProg2.bin") << "other unit";
  std::ofstream(folder_ / "backups" / "notes.txt") << "not a backup";

  r = Run({"backups"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::vector<std::string> lines;
  // Splits the output at newlines; any text after the last newline is dropped.
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1].substr(0, 30), "0000ABCD  TProg2  2099-12-31 2");
  // The second write's backup is newer than the first's ("_2" within one second).
  EXPECT_THAT(lines[2], ::testing::StartsWith("00A1B2C3  TProg   20"));
  EXPECT_THAT(lines[3], ::testing::StartsWith("00A1B2C3  TProg   20"));
  // The oldest entry is the first write's backup, so it holds the original table; its path is cut
  // from where the backups folder starts in the line.
  EXPECT_EQ(Read(lines[3].substr(lines[3].find((folder_ / "backups").string()))), before);

  // A lowercase serial without the leading zeros still selects the 00A1B2C3 backups and leaves the
  // other unit out.
  r = Run({"backups", "--serial", "a1b2c3"});
  EXPECT_THAT(r.out, Not(HasSubstr("0000ABCD")));
  EXPECT_THAT(r.out, HasSubstr("00A1B2C3"));
  std::ofstream(folder_ / "plain") << "not a folder";
  // A backup folder that is a plain file, and a serial such as xyz, are usage errors.
  EXPECT_EQ(Run({"backups", "--backup-dir", (folder_ / "plain").string()}).status, kExitUsage);
  EXPECT_EQ(Run({"backups", "--serial", "xyz"}).status, kExitUsage);
}

TEST_F(TableWriteOptionsTest, WriteKeepsTheUnitsTableBesideTheIniFileFirst) {
  const Bytes before = UnitTable("read-table", "before.nld");
  const CliResult r = Run({"write-table", Changed("new.nld", before)});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;

  // With no --backup-dir and no ini setting, the single backup lands in the test folder's backups
  // subfolder.
  const std::vector<fs::path> backups = FilesIn(folder_ / "backups");
  ASSERT_EQ(backups.size(), 1u) << r.out;
  const std::string name = backups[0].filename().string();
  // std::regex: GoogleTest's own regex on Windows knows no classes or counts.
  EXPECT_TRUE(std::regex_match(name, std::regex("SN00A1B2C3_20[0-9]{6}_[0-9]{6}_TProg\\.nld"))) << name;
  // The backup holds the table as it was before the write, not the new file.
  EXPECT_EQ(Read(backups[0]), before);
  EXPECT_THAT(r.out, HasSubstr("Резервная копия таблицы: " + backups[0].string() + "\n"));
}

TEST_F(TableWriteOptionsTest, BackupDirAndNoBackup) {
  const Bytes before = UnitTable("read-table2", "before.bin");
  CliResult r = Run({"write-table2", Changed("new.bin", before), "--backup-dir", (folder_ / "kept").string()});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  ASSERT_EQ(FilesIn(folder_ / "kept").size(), 1u) << r.out;
  EXPECT_EQ(Read(FilesIn(folder_ / "kept")[0]), before);
  EXPECT_THAT(FilesIn(folder_ / "kept")[0].string(), ::testing::EndsWith("_TProg2.bin"));

  // Writing the original back with --no-backup skips reading TProg2 first, so no backup line is
  // printed and no backups folder is made.
  r = Run({"write-table2", (folder_ / "before.bin").string(), "--no-backup"});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("Резервная копия")));
  EXPECT_THAT(r.out, Not(HasSubstr("Читаем TProg2...")));
  EXPECT_FALSE(fs::exists(folder_ / "backups"));
}

// One --verify outcome: the knob for the unit during the write, the expected exit status and the
// verdict that must end the output.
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
  const CliResult r = Run({c.writeCommand, Changed("new", before), "--verify"}, c.knobs);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_THAT(r.out, ::testing::EndsWith(std::string(c.verdict) + "\n"));
}

// store-wrong makes the unit keep a table other than the one sent. For both table kinds the
// verdict then counts one differing byte at offset 0, and the run fails.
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
