#pragma once
// Tables as readable text: the value of an element as the editor shows it,
// a value typed by the user, and the list of everything the editor shows
// (elements, grid cells, block fields) for listing and comparing tables.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/catalogue.h"
#include "settings/tables.h"

namespace t4700 {

// "on"/"off", a combo's item text, a check list's ticked item names, "07:30",
// a quoted text, a number.
std::string ValueText(const ElementDesc& desc, const WidgetValue& value);

// Reads a value as the user would enter it in the element's widget: a check
// "on"/"off" (also 1/0, yes/no, true/false); a spin any text (a text that is
// not a number reads as the minimum, the result is clamped); a combo an item's
// index or text or "none"; a check list item names separated by commas, or a
// number; a time "hh:mm" or four digits; a code four digits; a hex byte the
// two digits of its hex form; masked edits may be left empty. nullopt with
// *error set when the widget would not take the text.
std::optional<WidgetValue> ParseValueText(const ElementDesc& desc, std::string_view text, std::string* error);

// One thing the editor shows, for listing and comparing tables.
struct TableField {
  std::string label;        // "6 Разрешать ...", "Настройка входов / Тормоз / INP2+", "Блок 1 / Температура:"
  std::string value;
  std::size_t offset = 0;   // the record bytes behind it
  std::size_t size = 0;
  std::optional<std::uint16_t> number;  // a catalogue element's number; none for grid cells and block fields
  std::string_view page;    // caption of the editor page that shows it
};

// Every element, grid cell and block field of the programming table as the
// editor shows it (after a put of a copy of the record).
std::vector<TableField> TProgFields(const StructProgrammTableType& record);
std::vector<TableField> TProg2Fields(const StructProgrammTable2Type& record);

// The fields that differ as "label: a -> b", then any differing byte no such
// line covers (unbound bytes, bits no element shows) as "byte N: 0xAA -> 0xBB".
std::vector<std::string> DiffFields(const std::vector<TableField>& a, const std::vector<TableField>& b,
                                    std::span<const std::uint8_t> bytesA, std::span<const std::uint8_t> bytesB);

// The readable listing of `table show`, one line per string.
std::vector<std::string> ShowTProg(const StructProgrammTableType& record);
std::vector<std::string> ShowTProg2(const StructProgrammTable2Type& record);

}  // namespace t4700
