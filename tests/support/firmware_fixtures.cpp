#include "support/firmware_fixtures.h"

#include <algorithm>

#include "firmware/crc32.h"
#include "firmware/pld_package.h"

namespace t4700::test {
namespace {

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutText(Bytes& bytes, std::size_t offset, std::size_t width, std::string_view text, std::uint8_t padding) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : padding;
  }
}

}  // namespace

Bytes PatternBytes(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  std::uint32_t state = 0x9E3779B9u + seed;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

Bytes MakePldPackage(std::string_view version8, std::string_view device16,
                     const std::array<std::uint32_t, 4>& headerWords, const Bytes& image) {
  Bytes package(kPldHeaderSize, 0);
  PutText(package, kPldVersionOffset, kPldVersionSize, version8, ' ');
  PutText(package, kPldDeviceOffset, kPldDeviceSize, device16, ' ');
  for (std::size_t i = 0; i < headerWords.size(); ++i) PutU32(package, kPldLoaderWordsOffset + 4 * i, headerWords[i]);
  package.insert(package.end(), image.begin(), image.end());
  const MacPair mac = ComputePldMac(package);
  PutU32(package, kPldMacOffset, mac.a);
  PutU32(package, kPldMacOffset + 4, mac.b);
  return package;
}

Bytes MakeVoiceFile(std::string_view version, std::size_t dataSize) {
  const std::size_t covered = 16 + dataSize;
  Bytes file(covered + 4, 0);
  PutU32(file, 0, static_cast<std::uint32_t>(covered));
  PutText(file, 6, 10, version.substr(0, 10), 0);
  const Bytes data = PatternBytes(dataSize, 0x5A);
  std::copy(data.begin(), data.end(), file.begin() + 16);
  PutU32(file, covered, Crc32Of(std::span(file.data(), covered)));
  return file;
}

}  // namespace t4700::test
