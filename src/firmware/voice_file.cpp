#include "firmware/voice_file.h"

#include <algorithm>

#include "common/byte_order.h"
#include "firmware/crc32.h"

namespace t4700 {

int CheckVoiceFile(std::span<const std::uint8_t> file) {
  if (file.size() < kVoiceHeaderSize) return kVoiceFileBadLength;
  // 64-bit sum: a length word near 2^32 must not wrap round to a small size.
  const std::uint64_t coveredSize = ReadU32Le(file.data());
  if (file.size() != coveredSize + 4) return kVoiceFileBadLength;
  const std::uint32_t computed = Crc32Of(file.first(static_cast<std::size_t>(coveredSize)));
  return computed == ReadU32Le(file.data() + coveredSize) ? kVoiceFileIntact : kVoiceFileBadCrc;
}

std::string_view VoiceVersionBytes(std::span<const std::uint8_t> file) {
  if (file.size() < kVoiceHeaderSize) return {};
  const auto* begin = file.data() + kVoiceVersionOffset;
  const auto* end = std::find(begin, begin + kVoiceVersionMaxChars, std::uint8_t{0});
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

}  // namespace t4700
