#pragma once
// The virtual unit's factory contents, and the image formats its loader and
// voice store understand. Tests use the builders to make files the unit accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/tables.h"
#include "sim/sim_bytes.h"

namespace t4700::sim {

inline constexpr std::size_t kTProgSize = StructProgrammTableType::kSize;
inline constexpr std::size_t kTProg2Size = StructProgrammTable2Type::kSize;
inline constexpr char kUnitName[] = "T-4700";             // device name, blank-padded to 12 in replies
inline constexpr char kLoaderVersion[] = "BL-02.01";      // what the boot loader reports
inline constexpr char kFactoryFirmwareVersion[] = "01.04.12";
inline constexpr std::uint32_t kFlashCapacity = 0x1F000;  // room for the main firmware
inline constexpr std::uint32_t kFlashStartAddress = 0x08004000;
inline constexpr std::uint32_t kVoiceCapacity = 8u << 20;
inline constexpr std::uint32_t kVoiceFlashId = 0x00A14017;

Bytes FactoryTProg();
Bytes FactoryTProg2();
// Segments with start records and times, rows with negative values, end
// records, and a last segment that was cut short (no end record).
Bytes FactoryDataLog();
// Seconds since 2000-01-01 00:00:00, every fourth year a leap year.
std::uint32_t LogTime(int year, int month, int day, int hour, int minute, int second);

// Firmware images. The firmware carries its 8-character version after the
// marker "T4700FW:"; the unit reports that version once it runs the image.
// The package header words the loader reads:
//   word 32 = image length in bytes (0: whatever arrives, up to the flash size),
//   word 36 = CRC-32 of the image (the flash check compares against it),
//   word 40 = flash start address, word 44 = loader format (1); neither is checked.
inline constexpr char kFirmwareVersionMarker[] = "T4700FW:";
Bytes SimFirmwareImage(std::string_view version, std::size_t length);  // length rounded up to 8, at least 80
std::string FirmwareVersionOf(const Bytes& image);                      // "????????" without a marker
struct LoaderWords {
  std::uint32_t word32, word36, word40, word44;
};
LoaderWords LoaderWordsFor(const Bytes& image);

// A voice file: u32 L (= file length - 4), 2 bytes, 10-byte version text,
// data, CRC-32 of the first L bytes.
Bytes SimVoiceFile(std::string_view version, std::size_t dataLength);

}  // namespace t4700::sim
