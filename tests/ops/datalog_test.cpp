// DataLog read against a scripted unit on USB: record kinds, segment files
// (compared whole with golden files), Break, and the refused streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ops/operations.h"
#include "support/firmware_fixtures.h"
#include "support/scripted_unit.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using test::BlockStream;
using test::Bytes;
using test::DataBlockReply;
using test::HeaderReply;
using test::ReplyBytes;
using test::StatusReply;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The source folder by name: with a shared compiler cache __FILE__ may be relative.
const fs::path kGoldenDir = fs::path(T4700_SOURCE_DIR) / "tests/ops/golden";

// Segment start stamps. The DecodeLogTime cases below show the first decodes to 21.05.14 09:30:05,
// which gives its file the name log140521_093005.txt.
constexpr std::uint32_t kMay21At093005 = 453979805;
constexpr std::uint32_t kMay22At180059 = 454096859;

// Appends the value low byte first.
void Append32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// A start record: the 32-bit marker 0x88888888 followed by the time stamp, 8 bytes like every
// record.
Bytes Start(std::uint32_t time) {
  Bytes record;
  Append32(record, 0x88888888);
  Append32(record, time);
  return record;
}
// An end record is eight bytes of 0x77. EndWordWithOtherSecondWordIsARow shows that changing one
// of them makes it a row.
Bytes End() { return Bytes(8, 0x77); }
// A row of four signed 16-bit values, each low byte first, 8 bytes in all.
Bytes Row(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  Bytes record;
  for (std::int16_t v : {a, b, c, d}) {
    const auto u = static_cast<std::uint16_t>(v);
    record.push_back(static_cast<std::uint8_t>(u));
    record.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return record;
}
Bytes Join(std::initializer_list<Bytes> records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DataLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OpenUsbLink(session);
    folder = test::FreshTempDir("t4700_datalog_");
  }
  void TearDown() override { fs::remove_all(folder); }

  // Only command 0x25 is answered: a 0xA5 header with length and CRC, followed by the given
  // blocks. Any other command gets no reply. The stream is captured by value because the responder
  // runs after this function returns.
  void UnitStreams(std::uint32_t length, std::vector<ReplyBytes> stream, std::uint32_t crc = 0x1234) {
    unit.SetResponder([=](const CommandBlock& command) {
      std::vector<ReplyBytes> replies;
      if (command[0] != 0x25) return replies;
      replies.push_back(HeaderReply(0xA5, length, crc));
      replies.insert(replies.end(), stream.begin(), stream.end());
      return replies;
    });
  }
  // Announces the log's true length and CRC32 and sends the log through BlockStream, so a test
  // needs only the log bytes.
  void UnitStreams(const Bytes& log) {
    UnitStreams(static_cast<std::uint32_t>(log.size()), BlockStream(log, 56), test::Crc32Of(log));
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }

  test::TestHost host;
  test::ScriptedUnit unit;
  Session session{host, unit.MakeBackend()};
  fs::path folder;
};

// Nine records, 72 bytes: two segments each closed by an end record, then a trailing row with no
// end after it, which produces no file.
const Bytes kTwoSegments = Join({Start(kMay21At093005), Row(1, 2, 3, 4), Row(-1, -32768, 1, 0),
                                 Row(32767, 0, -5, 100), End(), Start(kMay22At180059), Row(10, 20, 30, 40), End(),
                                 Row(7, 7, 7, 7)});

TEST_F(DataLogTest, TwoSegmentsGiveTwoFilesLikeTheGoldenOnes) {
  UnitStreams(kTwoSegments);
  const OpResult result = ReadDataLog(session, folder.string());
  EXPECT_TRUE(result.ok());
  // Len=72 is the size of kTwoSegments.
  EXPECT_THAT(host.Lines(),
              ElementsAre("Читаем DataLog...", "Параметры DataLog : Len=72 CRC32=a24c9a03",
                          "Папка файлов DataLog: " + folder.string(), "Сохраняем файл: log140521_093005.txt",
                          "Сохраняем файл: log140522_180059.txt", "DataLog read OK"));
  EXPECT_THAT(Files(), UnorderedElementsAre("log140521_093005.txt", "log140522_180059.txt"));
  for (const char* name : {"log140521_093005.txt", "log140522_180059.txt"}) {
    EXPECT_EQ(ReadText(folder / name), ReadText(kGoldenDir / name)) << name;
  }
}

TEST_F(DataLogTest, SignedRowsAndSegmentWithoutStart) {
  // The pairs FF FF, 00 80, 01 00 and 00 00 read as -1, -32768, 1 and 0. With no start record the
  // file is named from all-zero fields and has no Date line.
  UnitStreams(Join({Bytes{0xFF, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00}, End()}));
  EXPECT_TRUE(ReadDataLog(session, folder.string()).ok());
  // Each value is right-aligned in ten characters, and each line ends with \r\n.
  EXPECT_EQ(ReadText(folder / "log000000_000000.txt"), "        -1    -32768         1         0\r\n");
}

TEST_F(DataLogTest, EndWordWithOtherSecondWordIsARow) {
  Bytes notAnEnd(8, 0x77);
  // Byte 4 is the low byte of the third 16-bit value, so the record reads 0x7777, 0x7777, 0x7776,
  // 0x7777, that is 30583, 30583, 30582, 30583.
  notAnEnd[4] = 0x76;
  UnitStreams(Join({notAnEnd, End()}));
  EXPECT_TRUE(ReadDataLog(session, folder.string()).ok());
  EXPECT_EQ(ReadText(folder / "log000000_000000.txt"), "     30583     30583     30582     30583\r\n");
}

TEST_F(DataLogTest, ZeroLengthEndsAtOnceWithoutFiles) {
  // With zero bytes announced no block is awaited, and the read still ends with its OK line.
  UnitStreams(0, {});
  EXPECT_TRUE(ReadDataLog(session, folder.string()).ok());
  EXPECT_EQ(host.Lines().back(), "DataLog read OK");
  EXPECT_TRUE(Files().empty());
}

TEST_F(DataLogTest, RepeatedBlockAddsNoRows) {
  const Bytes first = Join({Start(0), Row(1, 1, 1, 1)});
  const Bytes second = Join({Row(2, 2, 2, 2), End()});
  // first and second are 16 bytes each, so 32 bytes are announced. The repeated block 1 is
  // skipped, leaving one copy of each row.
  UnitStreams(32, {DataBlockReply(1, first), DataBlockReply(1, first), DataBlockReply(2, second)},
              test::Crc32Of(Join({first, second})));
  EXPECT_TRUE(ReadDataLog(session, folder.string()).ok()) << host.Transcript();
  // Start(0) decodes to 01.01.2000, so the file is named log000101_000000 and opens with a Date
  // line and a blank line.
  EXPECT_EQ(ReadText(folder / "log000101_000000.txt"),
            "Date: 01.01.2000 00:00:00 \r\n\r\n         1         1         1         1\r\n"
            "         2         2         2         2\r\n");
}

// Blocks lost on the way (here 2 comes after 3): the segment in hand would get
// a hole or another segment's rows, so the read ends as incomplete there.
TEST_F(DataLogTest, GapInBlockNumbersEndsTheReadAndDropsTheSegmentInHand) {
  const Bytes first = Join({Start(kMay21At093005), Row(1, 2, 3, 4), End()});
  const Bytes second = Join({Start(kMay22At180059), Row(5, 6, 7, 8)});
  const Bytes third = Join({Row(9, 9, 9, 9), End()});
  const Bytes log = Join({first, second, third});
  UnitStreams(static_cast<std::uint32_t>(log.size()),
              {DataBlockReply(1, first), DataBlockReply(3, third), DataBlockReply(2, second)}, test::Crc32Of(log));
  EXPECT_EQ(ReadDataLog(session, folder.string()).status, kOpFailed);
  EXPECT_EQ(host.Lines().back(), "DataLog read Error: Не все данные получены!!! ");
  EXPECT_FALSE(host.HasLine("DataLog read OK"));
  // Only the segment closed inside block 1 reached a file.
  EXPECT_THAT(Files(), ElementsAre("log140521_093005.txt"));
}

// The unit's checksum of its log is not known to match ours: a mismatch
// keeps the files and warns once, after the read's own verdict.
TEST_F(DataLogTest, ChecksumMismatchWarnsAfterACompleteRead) {
  UnitStreams(static_cast<std::uint32_t>(kTwoSegments.size()), BlockStream(kTwoSegments, 56),
              test::Crc32Of(kTwoSegments) ^ 1);
  const OpResult result = ReadDataLog(session, folder.string());
  // The read counts as failed overall, although the stream completed and both files were written.
  EXPECT_EQ(result.status, kOpFailed);
  EXPECT_FALSE(result.fileError);
  const std::vector<std::string> lines = host.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "DataLog read OK");
  EXPECT_EQ(lines.back(),
            "ВНИМАНИЕ! CRC32 принятых данных DataLog (a24c9a03) не совпадает с CRC32 заголовка (a24c9a02): "
            "журнал может быть поврежден.");
  EXPECT_THAT(Files(), UnorderedElementsAre("log140521_093005.txt", "log140522_180059.txt"));
}

TEST_F(DataLogTest, BreakEndsAsNormalAndKeepsFinishedFiles) {
  const Bytes first = Join({Start(kMay21At093005), Row(1, 2, 3, 4), End()});
  const Bytes second = Join({Start(kMay22At180059), Row(5, 6, 7, 8), End()});
  // Each block is one 24-byte segment, 48 bytes in all.
  UnitStreams(48, {DataBlockReply(1, first), DataBlockReply(2, second)});
  host.RequestBreak();  // pressed before the read: does not count
  // Every event pass during the read asks for a break, so the read stops after the first file.
  host.OnProcessEvents([this] { host.RequestBreak(); });
  const OpResult result = ReadDataLog(session, folder.string());
  EXPECT_EQ(result.status, kOpFailed) << "a broken-off log is not complete";
  EXPECT_FALSE(result.fileError);
  // A break ends with the same closing line as a full read, while the status stays failed.
  EXPECT_EQ(host.Lines().back(), "DataLog read OK");
  EXPECT_THAT(Files(), ElementsAre("log140521_093005.txt"));
}

struct BadLogCase {
  const char* name;
  std::uint32_t length;
  std::vector<ReplyBytes> stream;
  std::string lastLine;
};

// Reuses the DataLogTest fixture, with one parameter per faulty stream.
class DataLogBadStreamTest : public DataLogTest, public ::testing::WithParamInterface<BadLogCase> {};

TEST_P(DataLogBadStreamTest, EndsWithItsLineAndDropsTheOpenSegment) {
  UnitStreams(GetParam().length, GetParam().stream);
  EXPECT_EQ(ReadDataLog(session, folder.string()).status, kOpFailed);
  EXPECT_EQ(host.Lines().back(), GetParam().lastLine) << host.Transcript();
  EXPECT_FALSE(host.HasLine("DataLog read OK"));
  // In every fault the open segment is never closed, so no file is written.
  EXPECT_TRUE(Files().empty());
}

// A start record and one row, 16 bytes, with no end record.
const Bytes kOpenSegment = Join({Start(0), Row(1, 2, 3, 4)});

// The five faults: 64 bytes announced but a status reply comes next; the unit sends nothing after
// the first block; the block claims 12 bytes, not a multiple of the 8-byte record; it claims 64
// where at most 57 are allowed; and 8 bytes are announced while 24 are sent.
INSTANTIATE_TEST_SUITE_P(
    Faults, DataLogBadStreamTest,
    ::testing::Values(
        BadLogCase{"WrongReply", 64, {DataBlockReply(1, kOpenSegment), StatusReply(0x55, 0)},
                   "DataLog read Error: Неверный ответ устройства!!!"},
        BadLogCase{"UnitFallsSilent", 64, {DataBlockReply(1, kOpenSegment)},
                   "DataLog read Error: Не все данные получены!!! "},
        BadLogCase{"CountNotWholeRecords", 64, {DataBlockReply(1, kOpenSegment, 12)},
                   "DataLog read Error: Длина блока данных (12 байт) не кратна 8!!! "},
        BadLogCase{"CountBeyondReply", 128, {DataBlockReply(1, kOpenSegment, 64)},
                   "DataLog read Error: Неверная длина блока данных (64 байт, допустимо не более 57)!!! "},
        BadLogCase{"MoreThanAnnounced", 8, {DataBlockReply(1, Join({kOpenSegment, End()}))},
                   "DataLog read Error: Переполнение DataLog!!! "}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(DataLogTest, UnwritableFileStopsTheReadAndKeepsEarlierFiles) {
  fs::create_directory(folder / "log140522_180059.txt");  // a folder where the second file should go
  UnitStreams(kTwoSegments);
  const OpResult result = ReadDataLog(session, folder.string());
  ASSERT_TRUE(result.fileError);
  EXPECT_EQ(result.fileError->file, (folder / "log140522_180059.txt").string());
  EXPECT_FALSE(result.fileError->message.empty());
  EXPECT_FALSE(host.HasLine("DataLog read OK"));
  // The first file, written before the failure, is complete and matches its golden file.
  EXPECT_EQ(ReadText(folder / "log140521_093005.txt"), ReadText(kGoldenDir / "log140521_093005.txt"));
}

// A stamp in seconds and the calendar fields DecodeLogTime must give for it. Year 0 is shown in
// Date lines as 2000.
struct TimeCase {
  std::uint32_t seconds;
  LogTime expected;
};

class DecodeLogTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(DecodeLogTimeTest, GivesCalendarTime) {
  // Compared as one tuple, so a failure shows all six fields together.
  const LogTime t = DecodeLogTime(GetParam().seconds);
  const LogTime& e = GetParam().expected;
  EXPECT_EQ(std::tie(t.day, t.month, t.year, t.hour, t.minute, t.second),
            std::tie(e.day, e.month, e.year, e.hour, e.minute, e.second));
}

// 31622400 is 366 × 86400, one leap year, and 126230400 is 1461 × 86400, a four-year cycle. The
// largest stamp, 4294967295, lands on 6 February of year 136.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLogTimeTest,
    ::testing::Values(TimeCase{0, {1, 1, 0, 0, 0, 0}},                        // the epoch
                      TimeCase{59 * 86400, {29, 2, 0, 0, 0, 0}},              // leap day of 2000
                      TimeCase{31622400, {1, 1, 1, 0, 0, 0}},                 // after the 366-day year
                      TimeCase{31622400 + 59 * 86400, {1, 3, 1, 0, 0, 0}},    // 2001 has no 29 February
                      TimeCase{126230400 - 1, {31, 12, 3, 23, 59, 59}},       // last second of a cycle
                      TimeCase{kMay21At093005, {21, 5, 14, 9, 30, 5}},
                      TimeCase{0xFFFFFFFF, {6, 2, 136, 6, 28, 15}}));         // largest stamp; 2100 counted as leap

}  // namespace
}  // namespace t4700
