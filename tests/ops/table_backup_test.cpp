// The safety net around table writes, against the simulated unit over USB:
// the backup of the unit's table before a write, and the read-back after it.
#include "ops/table_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "link/connection.h"
#include "ops/backup_list.h"
#include "ops/file_io.h"
#include "sim/sim_backend.h"
#include "support/fake_backend.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Given to the simulator as its serial; backup names show it as eight hex digits after "SN".
constexpr std::uint32_t kSerial = 0x0000ABCD;
// The line a write logs when no table has been read from this unit and so no backup can be taken.
constexpr char kNotReadLine[] = "Резервная копия таблицы не сделана: таблица не читалась из этого устройства.";

// 2026-12-12 15:30:05 local time.
std::chrono::system_clock::time_point WriteTime() {
  // Built from local time fields with mktime, so the backup names built from this instant show the
  // same date and time digits in any time zone. tm_mon is zero-based, tm_year counts from 1900,
  // and tm_isdst -1 lets mktime settle daylight saving itself.
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 12;
  local.tm_hour = 15;
  local.tm_min = 30;
  local.tm_sec = 5;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Moves the simulated clock with every pause, without waiting for the link's reader as the host in
// the simulator tests does.
class ClockHost : public test::TestHost {
 public:
  void Pause(std::chrono::milliseconds duration) override {
    TestHost::Pause(duration);
    if (world) world->AdvanceTime(duration);
  }
  std::shared_ptr<sim::SimWorld> world;
};

struct TableCase {
  const char* name;
  TableKind table;
  const char* fileName;
};

class TableBackupTest : public ::testing::TestWithParam<TableCase> {
 protected:
  void SetUp() override {
    // Parameterised test names contain '/', which would make a nested path. Replacing it gives
    // each test case a single folder of its own.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / ("t4700_backup_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A fixed "now" makes every backup name in these tests predictable.
    host.SetNow(WriteTime());
  }
  void TearDown() override {
    session.reset();
    fs::remove_all(dir);
  }

  // The serial is set so backup names carry it. The backup folder is only named here, not created;
  // the write creates it, and one test blocks it with a plain file instead.
  void Start(const std::string& knobs = "") {
    std::string error;
    std::unique_ptr<sim::SimOptions> options = sim::ParseSimOptions(knobs, &error);
    ASSERT_TRUE(options) << error;
    options->manualClock = true;
    options->serial = kSerial;
    auto backend = sim::MakeSimBackend(*options);
    world = backend->SharedWorld();
    host.world = world;
    session = std::make_unique<Session>(host, std::move(backend));
    ASSERT_TRUE(ConnectUsb(session->link)) << host.Transcript();
    session->WriteSafety.BackupFolder = (dir / "backups").string();
    host.ClearLines();
  }

  TableKind Table() const { return GetParam().table; }
  // A span over the session's own table, so edits through it change what WriteTable sends.
  std::span<std::uint8_t> Record() {
    if (Table() == TableKind::TProg) return session->TProg.bytes;
    return session->TProg2.bytes;
  }
  // The simulator's stored copy of the table under test, that is, what the unit really holds.
  Bytes Stored() const { return Table() == TableKind::TProg ? world->Memory().tprog : world->Memory().tprog2; }
  // Returns the index of the exact line, or the number of lines when it is absent, so a missing
  // line compares as coming after all others.
  std::size_t IndexOf(const std::string& line) const {
    const std::vector<std::string> lines = host.Lines();
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }

  fs::path dir;
  ClockHost host;
  std::shared_ptr<sim::SimWorld> world;
  std::unique_ptr<Session> session;
};

TEST_P(TableBackupTest, UnitsTableIsKeptBeforeTheWriteUnderItsSerialAndTime) {
  Start();
  // Taken before any read or write: the backup must hold exactly this.
  const Bytes original = Stored();
  ASSERT_EQ(ReadTable(*session, Table()), kOpOk) << host.Transcript();
  Record()[1] ^= 0xFF;
  host.ClearLines();
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk) << host.Transcript();

  const fs::path backup = dir / "backups" / GetParam().fileName;
  Bytes kept;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(backup, kept, error)) << error << "\n" << host.Transcript();
  EXPECT_EQ(kept, original);
  EXPECT_NE(Stored(), original);
  const std::size_t backupLine = IndexOf("Резервная копия таблицы: " + backup.string());
  // The backup line must come before the readiness check, so the backup is saved before anything
  // is sent.
  EXPECT_LT(backupLine, IndexOf("Проверка готовности устройства...")) << host.Transcript();

  // A second write in the same second keeps the first backup.
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk) << host.Transcript();
  EXPECT_TRUE(fs::exists(backup));
  // Two files: the first backup unchanged, plus one with a name of its own for the second write.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "backups"), fs::directory_iterator()), 2);
}

TEST_P(TableBackupTest, WithNothingReadFromTheUnitTheWriteGoesOnAndSaysSo) {
  Start();
  const Bytes original = Stored();
  std::vector<std::uint8_t>& buffer = Table() == TableKind::TProg ? session->TProgBuf : session->TProg2Buf;
  // A zeroed buffer marks the unit's table as never read, so no backup and no comparison are
  // possible.
  buffer.assign(Record().size(), 0);  // as a file load leaves it
  std::fill(Record().begin(), Record().end(), std::uint8_t{0x5A});
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk) << host.Transcript();
  EXPECT_TRUE(host.HasLine(kNotReadLine)) << host.Transcript();
  // Without a backup the folder is never created.
  EXPECT_FALSE(fs::exists(dir / "backups"));
  EXPECT_EQ(Stored(), Bytes(Record().begin(), Record().end()));
}

TEST_P(TableBackupTest, FailedBackupNeverStopsTheWrite) {
  Start();
  ASSERT_EQ(ReadTable(*session, Table()), kOpOk);
  // A plain file at the backup folder's path makes creating that folder fail.
  std::ofstream(dir / "backups") << "a file where the folder should be";
  Record()[0] ^= 0x0F;
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk) << host.Transcript();
  EXPECT_EQ(Stored(), Bytes(Record().begin(), Record().end()));
  bool told = false;
  for (const std::string& line : host.Lines()) {
    told = told || line.rfind("Резервная копия таблицы не сделана: cannot create folder", 0) == 0;
  }
  EXPECT_TRUE(told) << host.Transcript();

  // With a fallback folder the backup lands there instead.
  session->WriteSafety.FallbackBackupFolder = (dir / "fallback").string();
  host.ClearLines();
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk);
  EXPECT_TRUE(fs::exists(dir / "fallback" / GetParam().fileName)) << host.Transcript();
}

TEST_P(TableBackupTest, VerifyPassesWhenTheUnitKeepsWhatWasWritten) {
  Start();
  // Turns on the read-back after the write. The unit's copy is compared with what was sent, and
  // the last line reports the verdict.
  session->WriteSafety.VerifyAfterWrite = true;
  ASSERT_EQ(ReadTable(*session, Table()), kOpOk);
  Record()[2] ^= 0x33;
  const Bytes written(Record().begin(), Record().end());
  host.ClearLines();
  EXPECT_EQ(WriteTable(*session, Table()), kOpOk) << host.Transcript();
  EXPECT_EQ(host.Lines().back(), "Проверка записи: ОК, таблица в устройстве совпадает с записанной.");
  EXPECT_EQ(Bytes(Record().begin(), Record().end()), written);
}

TEST_P(TableBackupTest, VerifyFailsWhenTheUnitKeepsSomethingElse) {
  // With store-wrong the simulator keeps a table that differs from the one sent. The expected
  // verdict is one differing byte at offset 0, even though the edit was at byte 5.
  Start("store-wrong");
  session->WriteSafety.VerifyAfterWrite = true;
  ASSERT_EQ(ReadTable(*session, Table()), kOpOk);
  Record()[5] ^= 0x10;
  const Bytes written(Record().begin(), Record().end());
  EXPECT_EQ(WriteTable(*session, Table()), kOpFailed) << host.Transcript();
  EXPECT_EQ(host.Lines().back(),
            "Проверка записи: ОШИБКА! Таблица в устройстве отличается от записанной (различий: 1 байт, первое по "
            "смещению 0).");
  // The session keeps what the user meant to write, so it can be written again.
  EXPECT_EQ(Bytes(Record().begin(), Record().end()), written);
  const std::vector<std::uint8_t>& buffer = Table() == TableKind::TProg ? session->TProgBuf : session->TProg2Buf;
  EXPECT_EQ(buffer, written);
}

// The review is called once before anything is sent. Cancel must leave the unit, the command log
// and the backup folder as they were. The review still carries a backup path.
TEST_P(TableBackupTest, CancelledReviewSendsNothingAndKeepsNoBackup) {
  Start();
  const Bytes original = Stored();
  ASSERT_EQ(ReadTable(*session, Table()), kOpOk);
  Record()[3] ^= 0x01;
  std::vector<TableWriteReview> reviews;
  session->WriteSafety.ReviewBeforeWrite = [&reviews](const TableWriteReview& review) {
    reviews.push_back(review);
    return ReviewAnswer::Cancel;
  };
  world->ClearCommands();
  EXPECT_EQ(WriteTable(*session, Table()), kOpFailed);
  EXPECT_TRUE(world->Commands().empty());
  EXPECT_EQ(Stored(), original);
  ASSERT_EQ(reviews.size(), 1u);
  EXPECT_TRUE(reviews[0].unitTableKnown);
  EXPECT_FALSE(reviews[0].changes.empty());
  EXPECT_TRUE(reviews[0].backup.Made());
  EXPECT_FALSE(fs::exists(reviews[0].backup.path));  // nothing written, nothing to restore
  EXPECT_EQ(host.Lines().back(), "Запись отменена: в устройство ничего не отправлено.");
}

// The first review has no unit table, so it has no changes and no backup, and the answer is
// ReadFirst. The operation then reads the unit and reviews again, now with the changes and a
// backup of the original. Afterwards the buffer equals what the unit stores.
TEST_P(TableBackupTest, WithoutAReadTheReviewSaysSoAndCanReadFirst) {
  Start();
  const Bytes original = Stored();
  std::vector<std::uint8_t>& buffer = Table() == TableKind::TProg ? session->TProgBuf : session->TProg2Buf;
  buffer.assign(Record().size(), 0);  // as a file load leaves it
  std::fill(Record().begin(), Record().end(), std::uint8_t{0});
  Record()[4] = 0x21;
  std::vector<TableWriteReview> reviews;
  session->WriteSafety.ReviewBeforeWrite = [&reviews](const TableWriteReview& review) {
    reviews.push_back(review);
    return review.unitTableKnown ? ReviewAnswer::Write : ReviewAnswer::ReadFirst;
  };
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk) << host.Transcript();
  ASSERT_EQ(reviews.size(), 2u);
  EXPECT_FALSE(reviews[0].unitTableKnown);
  EXPECT_TRUE(reviews[0].changes.empty());
  EXPECT_FALSE(reviews[0].backup.Made());
  EXPECT_TRUE(reviews[1].unitTableKnown);
  EXPECT_FALSE(reviews[1].changes.empty());
  ASSERT_TRUE(reviews[1].backup.Made());
  Bytes kept;
  std::string error;
  ASSERT_TRUE(ReadWholeFile(reviews[1].backup.path, kept, error)) << error;
  EXPECT_EQ(kept, original);
  // The read for the comparison left the table being written alone.
  EXPECT_EQ(Stored(), Bytes(Record().begin(), Record().end()));
  EXPECT_EQ(buffer, Stored());
}

// After one write, exactly one backup of this serial is listed, carrying this table and
// WriteTime's date and time. A cancelled restore leaves the edited record alone. An accepted one
// brings the unit back with a single change, the byte flipped at 6. It ends with the read-back
// verdict although VerifyAfterWrite is not set in this test.
TEST_P(TableBackupTest, RestoringTheNewestBackupBringsTheUnitBackByteForByte) {
  Start();
  const Bytes original = Stored();
  ASSERT_EQ(ReadTable(*session, Table()), kOpOk);
  Record()[6] ^= 0x5A;
  ASSERT_EQ(WriteTable(*session, Table()), kOpOk);
  ASSERT_NE(Stored(), original);

  std::string error;
  const std::vector<BackupFile> backups =
      BackupsOfUnit(ListBackups(BackupFolders(session->WriteSafety), &error), kSerial);
  ASSERT_EQ(backups.size(), 1u) << error;
  EXPECT_EQ(backups[0].table, Table());
  EXPECT_EQ(backups[0].date + " " + backups[0].time, "2026-12-12 15:30:05");

  // Cancelled: nothing sent, the session's table as it was.
  const Bytes edited(Record().begin(), Record().end());
  session->WriteSafety.ReviewBeforeWrite = [](const TableWriteReview&) { return ReviewAnswer::Cancel; };
  EXPECT_EQ(RestoreBackup(*session, backups[0]).status, kOpFailed);
  EXPECT_EQ(Bytes(Record().begin(), Record().end()), edited);

  std::vector<TableWriteReview> reviews;
  session->WriteSafety.ReviewBeforeWrite = [&reviews](const TableWriteReview& review) {
    reviews.push_back(review);
    return ReviewAnswer::Write;
  };
  host.ClearLines();
  ASSERT_TRUE(RestoreBackup(*session, backups[0]).ok()) << host.Transcript();
  EXPECT_EQ(Stored(), original);
  ASSERT_EQ(reviews.size(), 1u);
  ASSERT_EQ(reviews[0].changes.size(), 1u);  // the one byte changed by the write, going back
  EXPECT_EQ(host.Lines().back(), "Проверка записи: ОК, таблица в устройстве совпадает с записанной.");
  EXPECT_EQ(Bytes(Record().begin(), Record().end()), original);
}

// Names are SN, the serial in eight hex digits, WriteTime's date and time, then the table. TProg
// backups end in .nld and TProg2 backups in .bin.
INSTANTIATE_TEST_SUITE_P(Tables, TableBackupTest,
                         ::testing::Values(TableCase{"TProg", TableKind::TProg, "SN0000ABCD_20261212_153005_TProg.nld"},
                                           TableCase{"TProg2", TableKind::TProg2,
                                                     "SN0000ABCD_20261212_153005_TProg2.bin"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A session nobody asked for backups (no folder) writes exactly as before.
TEST(TableBackupOffTest, NoFolderNoBackupLine) {
  test::TestHost host;
  test::FakeHid hid;
  Session session(host, hid.MakeBackend());
  // A zeroed buffer with no backup folder set: nothing is saved and not a single line is logged.
  session.TProgBuf.assign(StructProgrammTableType::kSize, 0);
  BackupBeforeTableWrite(session, TableKind::TProg);
  EXPECT_TRUE(host.Lines().empty());
}

// Every backup gets a name of its own, however many come within one second.
TEST(BackupNamesTest, ManyBackupsOfOneSecondNeverOverwriteEachOther) {
  const fs::path dir = fs::temp_directory_path() / "t4700_backup_names";
  fs::remove_all(dir);
  test::TestHost host;
  host.SetNow(WriteTime());
  test::FakeHid hid;
  Session session(host, hid.MakeBackend());
  session.WriteSafety.BackupFolder = dir.string();
  // With no serial the name says "SNunknown". Byte 0 is set to the loop index so every file's
  // content is distinct.
  session.WriteSafety.DeliveredTProg2 = DeliveredTable{std::nullopt, Bytes(StructProgrammTable2Type::kSize)};
  for (int i = 0; i < 150; ++i) {
    session.WriteSafety.DeliveredTProg2->bytes[0] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(BackupBeforeTableWrite(session, TableKind::TProg2).Made()) << host.Transcript();
  }
  std::string error;
  const std::vector<BackupFile> backups = ListBackups({dir.string()}, &error);
  ASSERT_EQ(backups.size(), 150u) << error;
  EXPECT_EQ(backups.front().fileName, "SNunknown_20261212_153005_TProg2_150.bin");  // newest first
  EXPECT_EQ(backups.back().fileName, "SNunknown_20261212_153005_TProg2.bin");
  for (const BackupFile& backup : backups) {
    Bytes kept;
    ASSERT_TRUE(ReadWholeFile(backup.path, kept, error)) << error;
    // The first backup has no suffix and counts as copy 1; later ones take _2 up to _150. So the
    // i-th backup, counting from 0, holds i in byte 0, and copy 150 holds 149.
    EXPECT_EQ(kept[0], backup.copy - 1) << backup.fileName;
  }
  fs::remove_all(dir);
}

TEST(BackupNamesTest, OnlyBackupNamesAreListed) {
  EXPECT_EQ(ParseBackupName("SN00A1B2C3_20261212_153005_TProg.nld")->serial, 0x00A1B2C3u);
  EXPECT_EQ(ParseBackupName("SN00A1B2C3_20261212_153005_TProg_7.nld")->copy, 7);
  EXPECT_EQ(ParseBackupName("SNunknown_20261212_153005_TProg2.bin")->table, TableKind::TProg2);
  // Rejected in turn: .bin for TProg, a six-digit serial, a seven-digit date, a _1 suffix (copy 1
  // has none), a non-numeric suffix, a leading dot, an extra extension and an unrelated file.
  for (const char* name : {"SN00A1B2C3_20261212_153005_TProg.bin", "SN00A1B2_20261212_153005_TProg.nld",
                           "SN00A1B2C3_2026121_153005_TProg.nld", "SN00A1B2C3_20261212_153005_TProg_1.nld",
                           "SN00A1B2C3_20261212_153005_TProg_x.nld", ".SN00A1B2C3_20261212_153005_TProg.nld",
                           "SN00A1B2C3_20261212_153005_TProg.nld.tmp", "notes.txt"}) {
    EXPECT_FALSE(ParseBackupName(name)) << name;
  }
}

TEST(BackupFolderTest, BesideTheIniFileUnlessConfigured) {
  // Compared as paths: Windows joins with its own separator.
  const auto folderFor = [](const char* configured) {
    return std::filesystem::path(BackupFolderFor("/opt/t4700/t4700-tool.ini", configured)).generic_string();
  };
  // An empty setting puts backups in a "backups" folder beside the ini file. A relative setting is
  // also resolved beside the ini file, and an absolute one is kept as given.
  EXPECT_EQ(folderFor(""), "/opt/t4700/backups");
  EXPECT_EQ(folderFor("old"), "/opt/t4700/old");
  EXPECT_EQ(folderFor("/var/backups/t4700"), "/var/backups/t4700");
  EXPECT_EQ(BackupFileName(std::nullopt, TableKind::TProg, WriteTime()), "SNunknown_20261212_153005_TProg.nld");
}

}  // namespace
}  // namespace t4700
