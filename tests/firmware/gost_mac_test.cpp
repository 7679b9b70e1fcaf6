#include "firmware/gost_mac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "common/byte_order.h"

namespace t4700 {
namespace {

// Key and parameter set of the block cipher example in GOST R 34.12-2015
// ("Magma"), Appendix A.2, as republished in RFC 8891, Appendix A.3: the key
// ffeeddcc...fcfdfeff taken as the big-endian words K1..K8, and the S-box
// Pi'_0..Pi'_7, Pi'_0 substituting the least significant nibble.
constexpr GostKeyWords kMagmaKey{0xFFEEDDCCu, 0xBBAA9988u, 0x77665544u, 0x33221100u,
                                 0xF0F1F2F3u, 0xF4F5F6F7u, 0xF8F9FAFBu, 0xFCFDFEFFu};
constexpr GostSbox kMagmaSbox{
    12, 4,  6,  2,  10, 5,  11, 9,  14, 8,  13, 7,  0,  3,  15, 1,   // Pi'_0
    6,  8,  2,  3,  9,  10, 5,  12, 1,  14, 4,  7,  11, 13, 0,  15,  // Pi'_1
    11, 3,  5,  8,  2,  15, 10, 13, 14, 1,  7,  4,  12, 9,  6,  0,   // Pi'_2
    12, 8,  2,  1,  13, 4,  15, 6,  7,  0,  10, 5,  3,  14, 9,  11,  // Pi'_3
    7,  15, 5,  10, 8,  1,  6,  13, 0,  9,  3,  14, 11, 4,  2,  12,  // Pi'_4
    5,  13, 15, 6,  9,  2,  12, 10, 11, 7,  8,  1,  4,  3,  14, 0,   // Pi'_5
    8,  14, 2,  5,  6,  9,  1,  12, 15, 4,  11, 0,  13, 10, 3,  7,   // Pi'_6
    1,  7,  14, 13, 0,  5,  8,  3,  4,  15, 10, 6,  9,  12, 11, 2,   // Pi'_7
};

GostKeyWords Reversed(GostKeyWords key) {
  std::reverse(key.begin(), key.end());
  return key;
}

// The 32-step electronic code book transformation composed from passes.
// Block value a1 || a0: a0 (low half) is N1 = A, a1 (high half) is N2 = B.
MacPair EncryptBlock(MacPair block, const GostSbox& sbox, const GostKeyWords& key) {
  for (int i = 0; i < 3; ++i) GostPass(block.a, block.b, sbox, key);
  GostPass(block.a, block.b, sbox, Reversed(key));
  std::swap(block.a, block.b);
  return block;
}

MacPair DecryptBlock(MacPair block, const GostSbox& sbox, const GostKeyWords& key) {
  GostPass(block.a, block.b, sbox, key);
  for (int i = 0; i < 3; ++i) GostPass(block.a, block.b, sbox, Reversed(key));
  std::swap(block.a, block.b);
  return block;
}

TEST(GostPassTest, ReproducesThePublishedMagmaBlockExample) {
  // Plaintext fedcba9876543210, ciphertext 4ee901e5c2d8ca3d.
  const MacPair plain{0x76543210u, 0xFEDCBA98u};
  const MacPair cipher{0xC2D8CA3Du, 0x4EE901E5u};
  EXPECT_EQ(EncryptBlock(plain, kMagmaSbox, kMagmaKey), cipher);
  EXPECT_EQ(DecryptBlock(cipher, kMagmaSbox, kMagmaKey), plain);
}

TEST(GostPassTest, UsesAnSboxWhoseRowsAreNotPermutations) {
  // Every row constant: the substitution forgets A + K, so each step becomes
  // (A, B) -> (C ^ B, A) with one constant C, which repeats after four steps.
  // A pass of eight steps must then give back its input, whatever the key.
  GostSbox constantRows{};
  for (std::size_t i = 0; i < constantRows.size(); ++i) constantRows[i] = static_cast<std::uint8_t>(i / 16 * 2 + 1);
  std::uint32_t a = 0x01234567u, b = 0x89ABCDEFu;
  GostPass(a, b, constantRows, kMagmaKey);
  EXPECT_EQ(a, 0x01234567u);
  EXPECT_EQ(b, 0x89ABCDEFu);
}

MacPair MacOf(const std::vector<std::vector<std::uint8_t>>& blocks) {
  MacPair mac;
  for (const auto& block : blocks) GostMacBlock(block.data(), mac.a, mac.b);
  return mac;
}

TEST(GostMacTest, BlockBytesGoIntoTheHalvesLittleEndian) {
  struct Case {
    std::vector<std::uint8_t> block;
    MacPair xoredIn;
  };
  const Case cases[] = {
      {{0x01, 0, 0, 0, 0, 0, 0, 0}, {0x00000001u, 0}},
      {{0, 0, 0, 0x80, 0, 0, 0, 0}, {0x80000000u, 0}},
      {{0, 0, 0, 0, 0x01, 0, 0, 0}, {0, 0x00000001u}},
      {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, {0x44332211u, 0x88776655u}},
  };
  for (const Case& c : cases) {
    MacPair expected = c.xoredIn;
    GostMacRounds(expected.a, expected.b);
    EXPECT_EQ(MacOf({c.block}), expected);
  }
}

TEST(GostMacTest, BlockOrderMatters) {
  const std::vector<std::uint8_t> first{1, 2, 3, 4, 5, 6, 7, 8}, second{8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_NE(MacOf({first, second}), MacOf({second, first}));
}

// The compiled-in key is the configured key file, read the documented way:
// Ki little-endian from bytes 4i..4i+3, then the S-box rows; sixteen steps and
// an exchange for every block, the next block XORed into the exchanged pair.
TEST(GostMacTest, MatchesTheConfiguredKeyFile) {
  std::ifstream keyFile(T4700_KEY_FILE, std::ios::binary);
  ASSERT_TRUE(keyFile) << T4700_KEY_FILE;
  const std::vector<std::uint8_t> keyBytes{std::istreambuf_iterator<char>(keyFile), {}};
  ASSERT_EQ(keyBytes.size(), 160u);
  GostKeyWords key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = ReadU32Le(&keyBytes[4 * i]);
  GostSbox sbox{};
  std::copy(keyBytes.begin() + 32, keyBytes.end(), sbox.begin());

  const std::vector<std::vector<std::uint8_t>> blocks{{1, 2, 3, 4, 5, 6, 7, 8}, {0xF0, 0, 0, 0, 0, 0, 0, 0x0F}};
  MacPair expected;
  for (const auto& block : blocks) {
    expected.a ^= ReadU32Le(&block[0]);
    expected.b ^= ReadU32Le(&block[4]);
    GostPass(expected.a, expected.b, sbox, key);
    GostPass(expected.a, expected.b, sbox, key);
    std::swap(expected.a, expected.b);
  }
  EXPECT_EQ(MacOf(blocks), expected);
}

}  // namespace
}  // namespace t4700
