#include "firmware/pld_package.h"

#include "common/byte_order.h"

namespace t4700 {
namespace {

bool HasValidLength(std::span<const std::uint8_t> package) {
  return package.size() >= kPldHeaderSize && package.size() % 8 == 0;
}

std::string_view TextAt(std::span<const std::uint8_t> package, std::size_t offset, std::size_t size) {
  if (package.size() < kPldHeaderSize) return {};
  return {reinterpret_cast<const char*>(package.data() + offset), size};
}

}  // namespace

MacPair ComputePldMac(std::span<const std::uint8_t> package) {
  MacPair mac;
  for (std::size_t offset = 0; offset + 8 <= package.size(); offset += 8) {
    if (offset == kPldMacOffset) continue;  // where the MAC itself is stored
    GostMacBlock(package.data() + offset, mac.a, mac.b);
  }
  return mac;
}

int CheckPldFile(std::span<const std::uint8_t> package) {
  if (!HasValidLength(package)) return 1;
  const MacPair stored{ReadU32Le(package.data() + kPldMacOffset), ReadU32Le(package.data() + kPldMacOffset + 4)};
  return ComputePldMac(package) == stored ? 0 : 1;
}

std::string_view PldVersionBytes(std::span<const std::uint8_t> package) {
  return TextAt(package, kPldVersionOffset, kPldVersionSize);
}

std::string_view PldDeviceBytes(std::span<const std::uint8_t> package) {
  return TextAt(package, kPldDeviceOffset, kPldDeviceSize);
}

std::uint32_t PldLoaderWord(std::span<const std::uint8_t> package, std::size_t offset) {
  if (offset < kPldLoaderWordsOffset || offset + 4 > kPldHeaderSize || package.size() < kPldHeaderSize) return 0;
  return ReadU32Le(package.data() + offset);
}

}  // namespace t4700
