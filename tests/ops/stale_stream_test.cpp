// A unit on USB whose input report keeps its last block: a run of repeats is
// how a slow unit paces its stream and must do no harm, but once no new block
// has come for two seconds the read ends as cut short instead of asking for
// ever. Time here moves only with the operations' own pauses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ops/operations.h"
#include "support/firmware_fixtures.h"
#include "support/scripted_unit.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReplyBytes;

struct StaleCase {
  const char* name;
  int repeats;  // fetches that give block 3 again before block 4 comes
  bool completes;
};

class StaleStreamTest : public ::testing::TestWithParam<StaleCase> {
 protected:
  void SetUp() override { test::OpenUsbLink(session); }

  // The unit answers command code with a header and data in 56-byte blocks,
  // block 3 repeated as the case says.
  void UnitStreams(std::uint8_t code, std::uint8_t header, const Bytes& data) {
    unit.SetResponder([=, repeats = GetParam().repeats](const CommandBlock& command) {
      std::vector<ReplyBytes> replies;
      if (command[0] != code) return replies;
      replies.push_back(test::HeaderReply(header, static_cast<std::uint32_t>(data.size()), test::Crc32Of(data)));
      const std::vector<ReplyBytes> blocks = test::BlockStream(data, 56);
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        replies.push_back(blocks[i]);
        if (i == 2) replies.insert(replies.end(), static_cast<std::size_t>(repeats), blocks[i]);
      }
      return replies;
    });
  }

  void ExpectBoundedEnd(const std::string& shortLine) {
    if (GetParam().completes) return;
    EXPECT_EQ(host.Lines().back(), shortLine) << host.Transcript();
    EXPECT_GE(host.PausedTotal(), std::chrono::milliseconds(2000));
    EXPECT_LT(host.PausedTotal(), std::chrono::milliseconds(2100)) << "gave up late";
  }

  test::TestHost host;
  test::ScriptedUnit unit;
  Session session{host, unit.MakeBackend()};
};

TEST_P(StaleStreamTest, TableRead) {
  const Bytes table = test::PatternBytes(StructProgrammTableType::kSize, 3);
  UnitStreams(0x22, 0xA2, table);
  EXPECT_EQ(ReadTable(session, TableKind::TProg) == kOpOk, GetParam().completes) << host.Transcript();
  ExpectBoundedEnd("TProg read Error: Не все данные получены!!! ");
}

TEST_P(StaleStreamTest, DataLogRead) {
  const fs::path folder = test::FreshTempDir("t4700_stale_");
  Bytes log = {0x88, 0x88, 0x88, 0x88, 0, 0, 0, 0};
  const Bytes rows = test::PatternBytes(8 * 30, 5);
  log.insert(log.end(), rows.begin(), rows.end());
  log.insert(log.end(), 8, 0x77);  // segment end: its file is written only if the read gets there
  UnitStreams(0x25, 0xA5, log);
  EXPECT_EQ(ReadDataLog(session, folder.string()).ok(), GetParam().completes) << host.Transcript();
  ExpectBoundedEnd("DataLog read Error: Не все данные получены!!! ");
  EXPECT_EQ(fs::exists(folder / "log000101_000000.txt"), GetParam().completes);
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleStreamTest,
                         ::testing::Values(StaleCase{"PacedByRepeats", 1500, true},
                                           StaleCase{"RepeatsLongerThanTwoSeconds", 2500, false}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace t4700
