#pragma once
// The standard CRC-32 (IEEE 802.3 / zlib), reflected polynomial 0xEDB88320.
#include <cstddef>
#include <cstdint>
#include <span>

namespace t4700 {

// The register's value before the first byte.
inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;

// Runs the register over count bytes and returns it. No initial value and no
// final complement here: a range fed in pieces starts from kCrc32Start and
// the result is complemented.
std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t count);

// The CRC-32 of a whole range.
std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace t4700
