/*
 * Checks Crc32Of against fixed values, including empty input, and Crc32Update, which works on the
 * raw register. The tests start that register at 0xFFFFFFFF and invert it at the end to reach
 * Crc32Of's result.
 */
#include "firmware/crc32.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string_view>
#include <vector>

namespace t4700 {
namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Crc32Test, KnownValues) {
  std::vector<std::uint8_t> allByteValues(256);
  std::iota(allByteValues.begin(), allByteValues.end(), std::uint8_t{0});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"check value", BytesOf("123456789"), 0xCBF43926u},
      {"empty", {}, 0x00000000u},
      {"one high byte", {0xFF}, 0xFF000000u},
      {"every byte value", allByteValues, 0x29058C73u},
      {"sentence", BytesOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32Of(c.bytes), c.crc) << c.name;
}

TEST(Crc32Test, EmptyRangeLeavesTheRegisterUnchanged) {
  const std::uint8_t byte = 0x55;
  for (std::uint32_t reg : {0x00000000u, 0xFFFFFFFFu, 0x12345678u}) EXPECT_EQ(Crc32Update(reg, &byte, 0), reg);
}

TEST(Crc32Test, RangeFedInPiecesGivesTheSameResult) {
  const std::vector<std::uint8_t> bytes = BytesOf("123456789");
  // Split runs from 0 to the full size, so both an empty first piece and an empty last piece are
  // tried.
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    std::uint32_t reg = Crc32Update(0xFFFFFFFFu, bytes.data(), split);
    reg = Crc32Update(reg, bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(~reg, 0xCBF43926u) << "split at " << split;
  }
}

}  // namespace
}  // namespace t4700
