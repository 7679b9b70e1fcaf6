// The block-stream receiver on its own: what each stream's rules change, and
// what take is handed (never a byte past the announced length).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "ops/block_stream.h"
#include "support/scripted_unit.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

using ops_detail::StreamEnd;
using ops_detail::StreamRules;
using Bytes = std::vector<std::uint8_t>;
using test::DataBlockReply;
using test::ReplyBytes;

// One call of take: the offset it was given and a copy of its bytes, kept after the call returns.
// The defaulted equality lets whole lists be compared.
struct Taken {
  std::uint64_t offset;
  Bytes data;
  bool operator==(const Taken&) const = default;
};

struct ReceiverCase {
  const char* name;
  StreamRules rules;
  std::uint32_t length;
  std::vector<ReplyBytes> stream;
  StreamEnd end;
  std::vector<Taken> taken;
  std::string lastLine;  // "" when the receiver logs nothing of its own
  int refuseAt = -1;     // take returns false on this call
  bool breakPressed = false;
};

const StreamRules kLoose{"T", "other reply"};
// The cases below show what the extra values do: a gap in block numbers fails, and a block whose
// length is not a multiple of 2 is refused.
const StreamRules kStrict{"T", "other reply", 2, true, true};

class BlockStreamTest : public ::testing::TestWithParam<ReceiverCase> {
 protected:
  void SetUp() override { test::OpenUsbLink(session); }

  test::TestHost host;
  test::ScriptedUnit unit;
  // Declared after host and unit, so it is built after both. Its backend comes from the scripted
  // unit.
  Session session{host, unit.MakeBackend()};
};

TEST_P(BlockStreamTest, EndsAndHandsOver) {
  const ReceiverCase& c = GetParam();
  // Every command gets the same answer: a header announcing c.length bytes with CRC 0x1234,
  // followed by the case's blocks.
  unit.SetResponder([&c](const CommandBlock&) {
    std::vector<ReplyBytes> replies{test::HeaderReply(0xA2, c.length, 0x1234)};
    replies.insert(replies.end(), c.stream.begin(), c.stream.end());
    return replies;
  });
  const auto header = ops_detail::RequestStream(session, 0x22, 0xA2);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->length, c.length);
  EXPECT_EQ(header->crc, 0x1234u);
  // The break is requested before receiving starts, so it is already pending when the first block
  // arrives.
  if (c.breakPressed) host.RequestBreak();

  std::vector<Taken> taken;
  const auto take = [&](std::uint64_t offset, std::span<const std::uint8_t> data) {
    // refuseAt counts earlier successful takes. A value of 1 keeps the first block and refuses the
    // second; -1 never refuses.
    if (static_cast<int>(taken.size()) == c.refuseAt) return false;
    taken.push_back({offset, Bytes(data.begin(), data.end())});
    return true;
  };
  // Counted before receiving, so a case with no line of its own can check that none was added.
  const std::size_t linesBefore = host.Lines().size();
  EXPECT_EQ(ops_detail::ReceiveBlockStream(session, c.length, c.rules, take), c.end) << host.Transcript();
  EXPECT_EQ(taken, c.taken);
  if (c.lastLine.empty()) {
    EXPECT_EQ(host.Lines().size(), linesBefore) << host.Transcript();
  } else {
    EXPECT_EQ(host.Lines().back(), c.lastLine) << host.Transcript();
  }
}

// In the overflow case 3 of the announced 5 bytes are taken, and the next block's 4 bytes would
// bring the total to 7, so none of them is handed over. With loose rules, block 7 arriving after
// block 1 is taken at offset 2.
INSTANTIATE_TEST_SUITE_P(
    Rules, BlockStreamTest,
    ::testing::Values(
        ReceiverCase{"OverflowHandsOverNothingOfItsBlock", kLoose, 5,
                     {DataBlockReply(1, {1, 2, 3}), DataBlockReply(2, {4, 5, 6, 7})}, StreamEnd::Failed,
                     {{0, {1, 2, 3}}}, "T read Error: Переполнение T!!! "},
        ReceiverCase{"GapTakenAsNext", kLoose, 4, {DataBlockReply(1, {1, 2}), DataBlockReply(7, {3, 4})},
                     StreamEnd::Complete, {{0, {1, 2}}, {2, {3, 4}}}, ""},
        ReceiverCase{"GapEndsAStrictStream", kStrict, 4, {DataBlockReply(1, {1, 2}), DataBlockReply(3, {3, 4})},
                     StreamEnd::Failed, {{0, {1, 2}}}, "T read Error: Не все данные получены!!! "},
        ReceiverCase{"RepeatWithAPartRecordIsRefused", kStrict, 4, {DataBlockReply(1, {1, 2}), DataBlockReply(1, {9})},
                     StreamEnd::Failed, {{0, {1, 2}}}, "T read Error: Длина блока данных (1 байт) не кратна 2!!! "},
        ReceiverCase{"OtherReplySaysItsText", kLoose, 4, {DataBlockReply(1, {1, 2}), test::StatusReply(0x90, 0)},
                     StreamEnd::Failed, {{0, {1, 2}}}, "T read Error: other reply"},
        ReceiverCase{"RefusedTakeEndsSilently", kLoose, 4,
                     {DataBlockReply(1, {1, 2}), DataBlockReply(2, {3, 4})}, StreamEnd::TakeFailed, {{0, {1, 2}}}, "",
                     1},
        ReceiverCase{"BreakEndsAfterTheBlockInHand", kStrict, 4,
                     {DataBlockReply(1, {1, 2}), DataBlockReply(2, {3, 4})}, StreamEnd::Break, {{0, {1, 2}}}, "", -1,
                     true}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace t4700
