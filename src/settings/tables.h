#pragma once
// The two settings records, byte-packed, little-endian. They stay plain byte
// arrays (trivially copyable, copied whole by transfers and files); fields are
// read and written through the little-endian helpers at any byte offset.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/byte_order.h"

namespace t4700 {

// Little-endian access at any offset. Offsets are the caller's to keep in range;
// the catalogue and the layouts below only use offsets inside their record.
inline std::uint8_t ReadU8(std::span<const std::uint8_t> bytes, std::size_t offset) { return bytes[offset]; }
inline std::int8_t ReadI8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int8_t>(bytes[offset]);
}
inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return ReadU16Le(bytes.data() + offset);
}
inline std::int16_t ReadI16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(ReadU16(bytes, offset));
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return ReadU32Le(bytes.data() + offset);
}
inline std::int32_t ReadI32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int32_t>(ReadU32(bytes, offset));
}

inline void WriteU8(std::span<std::uint8_t> bytes, std::size_t offset, std::uint8_t value) { bytes[offset] = value; }
inline void WriteU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  WriteU16Le(bytes.data() + offset, value);
}
inline void WriteU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  WriteU32Le(bytes.data() + offset, value);
}

// The record fields as byte-array members keep both records trivially copyable.
template <std::size_t N>
struct PackedRecord {
  static constexpr std::size_t kSize = N;
  std::array<std::uint8_t, N> bytes{};

  std::span<std::uint8_t> span() { return bytes; }
  std::span<const std::uint8_t> span() const { return bytes; }

  std::uint8_t U8(std::size_t offset) const { return ReadU8(bytes, offset); }
  std::int8_t I8(std::size_t offset) const { return ReadI8(bytes, offset); }
  std::uint16_t U16(std::size_t offset) const { return ReadU16(bytes, offset); }
  std::uint32_t U32(std::size_t offset) const { return ReadU32(bytes, offset); }
  void SetU8(std::size_t offset, std::uint8_t value) { WriteU8(bytes, offset, value); }
  void SetU16(std::size_t offset, std::uint16_t value) { WriteU16(bytes, offset, value); }
  void SetU32(std::size_t offset, std::uint32_t value) { WriteU32(bytes, offset, value); }

  friend bool operator==(const PackedRecord&, const PackedRecord&) = default;
};

// The programming table TProg.
struct StructProgrammTableType : PackedRecord<716> {};
// Table 2, TProg2: service reminders.
struct StructProgrammTable2Type : PackedRecord<64> {};

// Named areas of the programming table that the editor moves outside the catalogue.
namespace tprog {
constexpr std::size_t kInputsTable = 146;   // 18 rows x u16: bit c-1 of row r-1 = function r on input c
constexpr std::size_t kInputsRows = 18;
constexpr std::size_t kOutputsTable = 210;  // 22 rows x u16: bit c-1 of row r-1 = function r on output c
constexpr std::size_t kOutputsRows = 22;

constexpr std::size_t kBlockCount = 10;
constexpr std::size_t kCtrlChTable_RealChMask = 293;  // 10 x u16, per block
constexpr std::size_t kCtrlChTable_DelayOn = 313;     // 10 x u16, seconds
constexpr std::size_t kCtrlChTable_DelayOff = 333;    // 10 x u16, seconds
constexpr std::size_t kCtrlChTable_ImpType = 353;     // u16 mask over blocks
constexpr std::size_t kCtrlChTable_T1 = 355;          // 10 x u16, seconds
constexpr std::size_t kCtrlChTable_T2 = 375;          // 10 x u16, tenths of a second
constexpr std::size_t kCtrlChTable_T3 = 395;          // 10 x u16, tenths of a second
constexpr std::size_t kCtrlChTable_Condition = 415;   // 5 x (on, off) u16 masks over blocks
constexpr std::size_t kConditionCount = 5;
constexpr std::size_t kCtrlChTable_Event = 435;       // 25 x (on, off) u16 masks over blocks
constexpr std::size_t kEventCount = 25;
constexpr std::size_t kCtrlChTable_Temperature = 535; // 10 x i8, degrees
constexpr std::size_t kCtrlChTableEnd = 545;
}  // namespace tprog

static_assert(sizeof(StructProgrammTableType) == 716);
static_assert(sizeof(StructProgrammTable2Type) == 64);

}  // namespace t4700
