#pragma once
// What differs between two versions of a table, element by element as the
// editor shows them: the list behind `table diff` and behind the review of a
// write (what the write will change on the unit).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/table_text.h"
#include "settings/tables.h"

namespace t4700 {

// One changed thing: a catalogue element, a grid cell or a block-page field
// (`caption` names it, with its row, column or block), or a byte no editor
// field covers (`byteOffset`; the values are then "0x12").
struct TableChange {
  std::optional<std::uint16_t> number;  // the catalogue element's number
  std::string caption;
  std::string page;                     // the editor page; empty for a byte
  std::string oldValue;
  std::string newValue;
  std::optional<std::size_t> byteOffset;

  // "6 Caption", "Настройка входов / Тормоз / INP2+", "byte 130".
  std::string Label() const;
};

// The fields whose shown values differ, in the fields' order, then every
// differing byte that no such field covers, by offset.
std::vector<TableChange> ListChanges(const std::vector<TableField>& before, const std::vector<TableField>& after,
                                     std::span<const std::uint8_t> bytesBefore,
                                     std::span<const std::uint8_t> bytesAfter);

std::vector<TableChange> TProgChanges(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);
std::vector<TableChange> TProg2Changes(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

// "[Настройки] 6 Caption: off -> on"; a byte: "byte 130: 0x00 -> 0x01".
std::string ReviewLine(const TableChange& change);

}  // namespace t4700
