// Firmware images and voice files in the forms the virtual unit understands.
#include <algorithm>
#include <cstring>

#include "firmware/voice_file.h"
#include "link/protocol.h"
#include "sim/sim_images.h"

namespace t4700::sim {
namespace {

constexpr std::size_t kVectorTableSize = 64;
constexpr std::size_t kVersionLength = kFirmwareVersionLength;  // as the device information shows it

// Fixed, version-dependent filler so two images of one version are equal.
void Fill(std::uint8_t* data, std::size_t count, std::uint64_t seed) {
  SimRandom random(seed);
  for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(random.Next() >> 56);
}

std::uint64_t SeedOf(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : text) h = (h ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  return h;
}

}  // namespace

Bytes SimFirmwareImage(std::string_view version, std::size_t length) {
  const std::size_t markerLength = sizeof kFirmwareVersionMarker - 1;
  const std::size_t minimum = kVectorTableSize + markerLength + kVersionLength;
  length = std::max(length, minimum);
  length = (length + 7) / 8 * 8;
  Bytes image(length);
  Fill(image.data(), image.size(), SeedOf(version));
  // A vector table: stack top, then reset and fault handlers in the flash.
  WriteU32Le(image.data(), 0x20005000);
  for (std::size_t i = 4; i < kVectorTableSize; i += 4) WriteU32Le(image.data() + i, kFlashStartAddress + 0x101 + 8 * static_cast<std::uint32_t>(i));
  std::memcpy(image.data() + kVectorTableSize, kFirmwareVersionMarker, markerLength);
  std::uint8_t* text = image.data() + kVectorTableSize + markerLength;
  std::memset(text, ' ', kVersionLength);
  std::memcpy(text, version.data(), std::min(version.size(), kVersionLength));
  return image;
}

std::string FirmwareVersionOf(const Bytes& image) {
  const std::size_t markerLength = sizeof kFirmwareVersionMarker - 1;
  auto it = std::search(image.begin(), image.end(), kFirmwareVersionMarker, kFirmwareVersionMarker + markerLength);
  if (it == image.end() || static_cast<std::size_t>(image.end() - it) < markerLength + kVersionLength) {
    return "????????";
  }
  std::string version(it + static_cast<std::ptrdiff_t>(markerLength),
                      it + static_cast<std::ptrdiff_t>(markerLength + kVersionLength));
  for (char& c : version) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return version;
}

LoaderWords LoaderWordsFor(const Bytes& image) {
  return {static_cast<std::uint32_t>(image.size()), Crc32Of(image), kFlashStartAddress, 1};
}

Bytes SimVoiceFile(std::string_view version, std::size_t dataLength) {
  const std::size_t covered = kVoiceHeaderSize + dataLength;
  Bytes file(covered + 4, 0);
  WriteU32Le(file.data(), static_cast<std::uint32_t>(covered));
  file[4] = 0x01;  // format of the voice store
  file[5] = 0x00;
  std::memcpy(file.data() + kVoiceVersionOffset, version.data(),
              std::min(version.size(), kVoiceHeaderSize - kVoiceVersionOffset));
  Fill(file.data() + kVoiceHeaderSize, dataLength, SeedOf(version) ^ dataLength);
  WriteU32Le(file.data() + covered, Crc32Of(std::span(file.data(), covered)));
  return file;
}

}  // namespace t4700::sim
