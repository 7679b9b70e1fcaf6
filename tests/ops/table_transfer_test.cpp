// Table read and write against a scripted unit on USB: the block stream rules,
// the CRC and length verdicts, the editor hand-off and the exact requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "ops/operations.h"
#include "support/firmware_fixtures.h"
#include "support/scripted_unit.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

using test::BlockStream;
using test::Bytes;
using test::DataBlockReply;
using test::HeaderReply;
using test::ReplyBytes;
using test::StatusReply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kRule(95, '-');

std::string HeaderLine(const char* table, std::uint32_t length, std::uint32_t crc) {
  char line[96];
  std::snprintf(line, sizeof line, "Параметры %s : Len=%u CRC32=%08x", table, length, crc);
  return line;
}

class FakeEditor : public TableEditor {
 public:
  explicit FakeEditor(bool save) : save_(save) {}
  void PutDataToAllControlElem() override { ++puts; }
  void GetDataFromAllControlElem() override {
    ++gets;
    if (onGet) onGet();
  }
  bool ShowModal() override {
    ++shows;
    return save_;
  }
  int puts = 0, gets = 0, shows = 0;
  std::function<void()> onGet;

 private:
  bool save_;
};

class TableTransferTest : public ::testing::Test {
 protected:
  void SetUp() override { test::OpenUsbLink(session); }

  // The unit answers the read request of table code with header + stream, and
  // accepts writes (ready 0, verdict 0) unless told otherwise.
  void UnitStreams(std::uint8_t readCode, std::uint8_t headerCode, std::uint32_t length, std::uint32_t crc,
                   std::vector<ReplyBytes> stream) {
    unit.SetResponder([=, this](const CommandBlock& command) -> std::vector<ReplyBytes> {
      if (command[0] == readCode) {
        std::vector<ReplyBytes> replies{HeaderReply(headerCode, length, crc)};
        replies.insert(replies.end(), stream.begin(), stream.end());
        return replies;
      }
      if (command[0] == 0x02 || command[0] == 0x04) return {StatusReply(command[0] | 0x80, readyStatus)};
      if (command[0] == 0x10) return {StatusReply(verdictCode, verdictStatus)};
      return {};
    });
  }

  void UnitStreamsTProg(const Bytes& table, std::size_t blockSize = 57) {
    UnitStreams(0x22, 0xA2, static_cast<std::uint32_t>(table.size()), test::Crc32Of(table),
                BlockStream(table, blockSize));
  }

  std::vector<std::uint8_t> Codes() const {
    std::vector<std::uint8_t> codes;
    for (const CommandBlock& command : unit.Commands()) codes.push_back(command[0]);
    return codes;
  }

  test::TestHost host;
  test::ScriptedUnit unit;
  Session session{host, unit.MakeBackend()};
  std::uint8_t readyStatus = 0;
  std::uint8_t verdictCode = 0x90;
  std::uint8_t verdictStatus = 0;
};

TEST_F(TableTransferTest, FullReadFillsRecordAndShowsEditor) {
  const Bytes table = test::PatternBytes(716, 3);
  UnitStreamsTProg(table);
  FakeEditor editor(false);
  session.TProgEditor = &editor;

  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpOk);

  EXPECT_THAT(host.Lines(), ElementsAre("Читаем TProg...", HeaderLine("TProg", 716, test::Crc32Of(table)),
                                        "TProg read OK"));
  EXPECT_THAT(session.TProg.bytes, ElementsAreArray(table));
  EXPECT_EQ(session.TProgBuf, table);
  EXPECT_EQ(editor.puts, 1);
  EXPECT_EQ(editor.shows, 1);
  EXPECT_THAT(Codes(), ElementsAre(0x22)) << "closing the editor with Закрыть sends nothing";
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).max, 716);
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).position, 716);
}

TEST_F(TableTransferTest, Table2ReadUsesItsOwnCodesAndRecord) {
  const Bytes table = test::PatternBytes(64, 9);
  UnitStreams(0x23, 0xA3, 64, test::Crc32Of(table), BlockStream(table, 26));
  EXPECT_EQ(ReadTable(session, TableKind::TProg2), kOpOk);
  EXPECT_THAT(host.Lines(), ElementsAre("Читаем TProg2...", HeaderLine("TProg2", 64, test::Crc32Of(table)),
                                        "TProg2 read OK"));
  EXPECT_THAT(session.TProg2.bytes, ElementsAreArray(table));
}

// The stream rules: a repeated or lower block number is ignored, a higher one
// is taken as the next block right after the previous data, a count of 0
// advances the block counter.
struct StreamCase {
  const char* name;
  std::vector<ReplyBytes> stream;
  Bytes stored;
};

class TableStreamTest : public TableTransferTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(TableStreamTest, StoresAcceptedBlocksBackToBack) {
  const StreamCase& c = GetParam();
  UnitStreams(0x22, 0xA2, static_cast<std::uint32_t>(c.stored.size()), test::Crc32Of(c.stored), c.stream);
  ReadTable(session, TableKind::TProg);
  EXPECT_EQ(session.TProgBuf, c.stored);
  EXPECT_TRUE(host.HasLine("TProg read OK")) << host.Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TableStreamTest,
    ::testing::Values(
        StreamCase{"RepeatAndLowerIgnored",
                   {DataBlockReply(1, {1, 2}), DataBlockReply(1, {9, 9}), DataBlockReply(0, {8}),
                    DataBlockReply(2, {3})},
                   {1, 2, 3}},
        StreamCase{"HigherNumberTakenAsNext", {DataBlockReply(1, {1, 2}), DataBlockReply(7, {3, 4})}, {1, 2, 3, 4}},
        StreamCase{"CountZeroAdvancesCounter",
                   {DataBlockReply(1, {}), DataBlockReply(1, {9}), DataBlockReply(2, {5, 6})},
                   {5, 6}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TableTransferTest, ZeroLengthReadsOkThenWarns) {
  UnitStreams(0x22, 0xA2, 0, 0, {});
  FakeEditor editor(true);
  session.TProgEditor = &editor;
  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpFailed);
  EXPECT_THAT(host.Lines(),
              ElementsAre("Читаем TProg...", HeaderLine("TProg", 0, 0), "TProg read OK",
                          "ВНИМАНИЕ! Длина данных (0 байт) не соответствует длине таблицы программирования (716 байт)"));
  EXPECT_EQ(editor.shows, 0);
}

TEST_F(TableTransferTest, WrongLengthKeepsRecordAndBlocksLaterWrite) {
  session.TProg.bytes.fill(0xEE);
  const Bytes table = test::PatternBytes(700);
  UnitStreamsTProg(table);
  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpFailed);
  EXPECT_TRUE(host.HasLine(
      "ВНИМАНИЕ! Длина данных (700 байт) не соответствует длине таблицы программирования (716 байт)"));
  EXPECT_EQ(session.TProg.bytes[0], 0xEE);
  EXPECT_EQ(session.TProgBuf.size(), 700u);

  host.ClearLines();
  unit.ClearCommands();
  EXPECT_EQ(WriteTable(session, TableKind::TProg), kOpFailed);
  EXPECT_THAT(host.Lines(), ElementsAre("Error !!!", "TProg.Length=700", "sizeof(StructProgrammTableType)=716"));
  EXPECT_TRUE(unit.Commands().empty());
}

TEST_F(TableTransferTest, CrcMismatchKeepsRecord) {
  session.TProg.bytes.fill(0xEE);
  const Bytes table = test::PatternBytes(716);
  UnitStreams(0x22, 0xA2, 716, test::Crc32Of(table) ^ 1, BlockStream(table, 57));
  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpFailed);
  EXPECT_EQ(host.Lines().back(), "TProg read Error");
  EXPECT_EQ(session.TProg.bytes[0], 0xEE);
}

// Streams that go wrong end with one clear line and no CRC verdict.
struct BadStreamCase {
  const char* name;
  std::uint32_t length;
  std::vector<ReplyBytes> stream;
  std::vector<std::string> lastLines;
};

class TableBadStreamTest : public TableTransferTest, public ::testing::WithParamInterface<BadStreamCase> {};

TEST_P(TableBadStreamTest, EndsWithItsLine) {
  const BadStreamCase& c = GetParam();
  const Bytes before = test::PatternBytes(716, 6);
  session.TProgBuf = before;
  UnitStreams(0x22, 0xA2, c.length, 0, c.stream);
  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpFailed);
  const std::vector<std::string> lines = host.Lines();
  ASSERT_GE(lines.size(), c.lastLines.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.lastLines.size()), lines.end()),
            c.lastLines)
      << host.Transcript();
  EXPECT_FALSE(host.HasLine("TProg read Error"));
  EXPECT_EQ(session.TProgBuf, before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TableBadStreamTest,
    ::testing::Values(
        BadStreamCase{"Overflow",
                      5,
                      {DataBlockReply(1, {1, 2, 3}), DataBlockReply(2, {4, 5, 6, 7})},
                      {"TProg read Error: Переполнение TProg!!! "}},
        BadStreamCase{"CountBeyondReply",
                      100,
                      {DataBlockReply(1, {1, 2}), DataBlockReply(2, {7}, 58)},
                      {"TProg read Error: Неверная длина блока данных (58 байт, допустимо не более 57)!!! "}},
        BadStreamCase{"OtherReplyMidStream",
                      100,
                      {DataBlockReply(1, {1, 2}), StatusReply(0x55, 0)},
                      {"Error: Устройство отвечает не правильно. 0x55", "TProg read Error: Не все данные получены!!! "}},
        BadStreamCase{"UnitFallsSilent",
                      100,
                      {DataBlockReply(1, {1, 2})},
                      {"TProg read Error: Не все данные получены!!! "}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TableTransferTest, HeaderOfAnotherKindEndsAfterItsLine) {
  unit.SetResponder([](const CommandBlock&) { return std::vector<ReplyBytes>{StatusReply(0xF0, 0)}; });
  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpFailed);
  EXPECT_THAT(host.Lines(), ElementsAre("Читаем TProg...", "Error: Устройство не поддерживает команду."));
}

TEST_F(TableTransferTest, WriteBeforeAnyReadIsRefusedAndSendsNothing) {
  EXPECT_EQ(WriteTable(session, TableKind::TProg), kOpFailed);
  EXPECT_EQ(WriteTable(session, TableKind::TProg2), kOpFailed);
  EXPECT_THAT(host.Lines(), ElementsAre("Error !!!", "TProg.Length=0", "sizeof(StructProgrammTableType)=716",
                                        "Error !!!", "TProg2.Length=0", "sizeof(StructProgrammTable2Type)=64"));
  EXPECT_TRUE(unit.Commands().empty());
}

// The data blocks of a write, in order: number, count, data.
struct SentBlock {
  std::uint32_t number;
  std::size_t count;
};

std::vector<SentBlock> BlocksOf(const std::vector<CommandBlock>& commands, Bytes* data) {
  std::vector<SentBlock> blocks;
  for (const CommandBlock& command : commands) {
    if (command[0] != 0x00) continue;
    blocks.push_back({test::GetLe32(&command[1]), command[5]});
    data->insert(data->end(), command.begin() + 6, command.begin() + 6 + command[5]);
  }
  return blocks;
}

// A read that fails, whatever the reason, leaves the buffer and the record as
// they were; a write after it is refused when nothing was read before, and
// sends the last good table otherwise.
struct FailedReadCase {
  const char* name;
  TableKind table;
  bool readBefore;  // a good read of the table came first
  bool badCrc;      // else the stream is cut short
};

class FailedReadTest : public TableTransferTest, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(FailedReadTest, LeavesTheLastGoodTableForTheWrite) {
  const FailedReadCase& c = GetParam();
  const bool tprog = c.table == TableKind::TProg;
  const std::size_t size = tprog ? 716 : 64;
  const std::uint8_t readCode = tprog ? 0x22 : 0x23;
  const std::uint8_t headerCode = tprog ? 0xA2 : 0xA3;
  ByteArray& buffer = tprog ? session.TProgBuf : session.TProg2Buf;
  const std::span<std::uint8_t> record = tprog ? std::span<std::uint8_t>(session.TProg.bytes) : session.TProg2.bytes;

  const Bytes good = test::PatternBytes(size, 4);
  if (c.readBefore) {
    UnitStreams(readCode, headerCode, static_cast<std::uint32_t>(size), test::Crc32Of(good), BlockStream(good, 57));
    ASSERT_EQ(ReadTable(session, c.table), kOpOk);
  }
  const Bytes bufferBefore = buffer;
  const Bytes recordBefore(record.begin(), record.end());

  const Bytes unseen = test::PatternBytes(size, 9);
  std::vector<ReplyBytes> stream = BlockStream(unseen, 57);
  if (!c.badCrc) stream.resize(stream.size() - 1);
  UnitStreams(readCode, headerCode, static_cast<std::uint32_t>(size), test::Crc32Of(unseen) ^ (c.badCrc ? 1u : 0u),
              stream);
  EXPECT_EQ(ReadTable(session, c.table), kOpFailed);
  EXPECT_EQ(buffer, bufferBefore);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), recordBefore.begin(), recordBefore.end()));

  host.ClearLines();
  unit.ClearCommands();
  const int written = WriteTable(session, c.table);
  if (!c.readBefore) {
    EXPECT_EQ(written, kOpFailed);
    EXPECT_EQ(host.Lines(), (std::vector<std::string>{"Error !!!", tprog ? "TProg.Length=0" : "TProg2.Length=0",
                                                      tprog ? "sizeof(StructProgrammTableType)=716"
                                                            : "sizeof(StructProgrammTable2Type)=64"}));
    EXPECT_TRUE(unit.Commands().empty());
    return;
  }
  EXPECT_EQ(written, kOpOk);
  Bytes sent;
  BlocksOf(unit.Commands(), &sent);
  EXPECT_EQ(sent, good);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FailedReadTest,
    ::testing::Values(FailedReadCase{"BadCrcFirstRead", TableKind::TProg, false, true},
                      FailedReadCase{"CutShortAfterGoodRead", TableKind::TProg, true, false},
                      FailedReadCase{"Table2BadCrcAfterGoodRead", TableKind::TProg2, true, true},
                      FailedReadCase{"Table2CutShortFirstRead", TableKind::TProg2, false, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TableTransferTest, WriteSendsStartThirtyBlocksAndFinish) {
  const Bytes table = test::PatternBytes(716, 5);
  std::copy(table.begin(), table.end(), session.TProg.bytes.begin());
  session.TProgBuf.assign(716, 0);  // as after a load: the record is what goes out
  UnitStreamsTProg(table);

  EXPECT_EQ(WriteTable(session, TableKind::TProg), kOpOk);

  const std::vector<CommandBlock> commands = unit.Commands();
  ASSERT_EQ(commands.size(), 32u);
  EXPECT_EQ(commands[0][0], 0x02);
  EXPECT_EQ(test::GetLe32(&commands[0][1]), 716u);
  EXPECT_EQ(test::GetLe32(&commands[0][5]), test::Crc32Of(table));
  Bytes sent;
  const std::vector<SentBlock> blocks = BlocksOf(commands, &sent);
  ASSERT_EQ(blocks.size(), 30u);
  for (std::uint32_t i = 0; i < 30; ++i) {
    EXPECT_EQ(blocks[i].number, i + 1);
    EXPECT_EQ(blocks[i].count, i < 29 ? 24u : 20u);
  }
  EXPECT_EQ(sent, table);
  const CommandBlock& finish = commands[31];
  EXPECT_EQ(finish[0], 0x10);
  EXPECT_EQ(test::GetLe32(&finish[1]), 30u);
  EXPECT_EQ(finish[5], 20);
  EXPECT_TRUE(std::equal(table.end() - 20, table.end(), finish.begin() + 6));
  EXPECT_TRUE(std::equal(table.end() - 24, table.end() - 20, finish.begin() + 26)) << "left from block 29";
  EXPECT_EQ(session.TProgBuf, table);
  EXPECT_THAT(host.Lines(), ElementsAre("", "Проверка готовности устройства...", "ОК. Устройство готово.", "",
                                        "Проверка правильности загрузки...", "ОК.", kRule));
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).max, 29);
}

TEST_F(TableTransferTest, Table2WriteSendsThreeBlocks) {
  const Bytes table = test::PatternBytes(64, 1);
  std::copy(table.begin(), table.end(), session.TProg2.bytes.begin());
  session.TProg2Buf = table;
  UnitStreams(0x23, 0xA3, 0, 0, {});
  EXPECT_EQ(WriteTable(session, TableKind::TProg2), kOpOk);
  const std::vector<CommandBlock> commands = unit.Commands();
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0][0], 0x04);
  EXPECT_EQ(test::GetLe32(&commands[0][1]), 64u);
  Bytes sent;
  const std::vector<SentBlock> blocks = BlocksOf(commands, &sent);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].count, 24u);
  EXPECT_EQ(blocks[1].count, 24u);
  EXPECT_EQ(blocks[2].count, 16u);
  EXPECT_EQ(sent, table);
  EXPECT_EQ(commands[4][0], 0x10);
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).max, 2);
}

TEST_F(TableTransferTest, UnitNotReadyGetsNoBlocks) {
  session.TProgBuf.assign(716, 0);
  readyStatus = 3;
  UnitStreamsTProg({});
  EXPECT_EQ(WriteTable(session, TableKind::TProg), kOpFailed);
  EXPECT_THAT(Codes(), ElementsAre(0x02));
  EXPECT_EQ(host.Lines().back(), "Error 3: Данные не совместимы с устройством.");
}

TEST_F(TableTransferTest, VerdictOtherThanOkIsReported) {
  session.TProgBuf.assign(716, 0);
  UnitStreamsTProg({});
  verdictStatus = 2;
  EXPECT_EQ(WriteTable(session, TableKind::TProg), kOpFailed);
  std::vector<std::string> lines = host.Lines();
  EXPECT_EQ(lines[lines.size() - 2], "Error 2: RS_ERROR_CRC32");

  host.ClearLines();
  verdictCode = 0x18;
  verdictStatus = 0;
  EXPECT_EQ(WriteTable(session, TableKind::TProg), kOpFailed);
  lines = host.Lines();
  EXPECT_EQ(lines[lines.size() - 2], "Устройство отвечает не правильно.");
  EXPECT_EQ(lines.back(), kRule);
}

TEST_F(TableTransferTest, SaveInEditorWritesEditedTableRightAfterRead) {
  const Bytes table = test::PatternBytes(716, 2);
  UnitStreamsTProg(table);
  FakeEditor editor(true);
  editor.onGet = [this] { session.TProg.bytes[100] = 0x5A; };
  session.TProgEditor = &editor;

  EXPECT_EQ(ReadTable(session, TableKind::TProg), kOpOk);

  ASSERT_EQ(unit.Commands().size(), 33u);
  EXPECT_EQ(unit.Commands()[1][0], 0x02);
  Bytes sent;
  BlocksOf(unit.Commands(), &sent);
  Bytes edited = table;
  edited[100] = 0x5A;
  EXPECT_EQ(sent, edited);
  const std::vector<std::string> lines = host.Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], "TProg read OK");
  EXPECT_EQ(lines[4], "Проверка готовности устройства...");
  EXPECT_EQ(lines[9], kRule);
}

}  // namespace
}  // namespace t4700
