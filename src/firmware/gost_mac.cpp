#include "firmware/gost_mac.h"

#include <utility>

#include "common/byte_order.h"
#include "t4700_mac_key.h"

namespace t4700 {
namespace {

constexpr GostKeyWords KeyWordsFrom(const std::array<std::uint8_t, 32>& bytes) {
  GostKeyWords words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = ReadU32Le(&bytes[4 * i]);
  return words;
}

constexpr GostKeyWords kMacKeyWords = KeyWordsFrom(generated::kMacKeyBytes);
constexpr GostSbox kMacSbox = generated::kMacSboxBytes;

inline std::uint32_t RotateLeft11(std::uint32_t value) { return value << 11 | value >> 21; }

// Nibble by nibble through the 128-byte table, each from the value before substitution.
inline std::uint32_t Substitute(std::uint32_t value, const GostSbox& sbox) {
  std::uint32_t result = 0;
  for (unsigned row = 0; row < 8; ++row) {
    const std::uint32_t nibble = (value >> (4 * row)) & 0xFu;
    result |= std::uint32_t{sbox[16 * row + nibble]} << (4 * row);
  }
  return result;
}

inline void BasicStep(std::uint32_t& a, std::uint32_t& b, const GostSbox& sbox, std::uint32_t keyWord) {
  const std::uint32_t t = RotateLeft11(Substitute(a + keyWord, sbox)) ^ b;
  b = a;
  a = t;
}

}  // namespace

void GostPass(std::uint32_t& a, std::uint32_t& b, const GostSbox& sbox, const GostKeyWords& key) {
  for (std::uint32_t keyWord : key) BasicStep(a, b, sbox, keyWord);
}

void GostMacRounds(std::uint32_t& a, std::uint32_t& b) {
  GostPass(a, b, kMacSbox, kMacKeyWords);
  GostPass(a, b, kMacSbox, kMacKeyWords);
  std::swap(a, b);
}

void GostMacBlock(const std::uint8_t* block, std::uint32_t& a, std::uint32_t& b) {
  a ^= ReadU32Le(block);
  b ^= ReadU32Le(block + 4);
  GostMacRounds(a, b);
}

}  // namespace t4700
