#include "settings/table_changes.h"

#include <algorithm>
#include <cstdio>

namespace t4700 {
namespace {

std::string ByteText(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

// The record a field list is built from; a span of another length gives the
// record's zeroes past its end (a caller's wrong-sized file shows as changes).
template <typename Record>
Record RecordFrom(std::span<const std::uint8_t> bytes) {
  Record record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.bytes.size()), record.bytes.begin());
  return record;
}

}  // namespace

std::string TableChange::Label() const {
  if (byteOffset) return "byte " + std::to_string(*byteOffset);
  if (number) return std::to_string(*number) + " " + caption;
  return caption;
}

std::vector<TableChange> ListChanges(const std::vector<TableField>& before, const std::vector<TableField>& after,
                                     std::span<const std::uint8_t> bytesBefore,
                                     std::span<const std::uint8_t> bytesAfter) {
  std::vector<TableChange> changes;
  std::vector<bool> explained(std::max(bytesBefore.size(), bytesAfter.size()), false);
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    const TableField& field = before[i];
    if (field.value == after[i].value) continue;
    TableChange change;
    change.number = field.number;
    // An element's label is its number, a blank, its caption.
    change.caption = field.number ? field.label.substr(std::min(field.label.size(), field.label.find(' ') + 1))
                                  : field.label;
    change.page = std::string(field.page);
    change.oldValue = field.value;
    change.newValue = after[i].value;
    changes.push_back(std::move(change));
    for (std::size_t k = field.offset; k < field.offset + field.size && k < explained.size(); ++k) explained[k] = true;
  }
  for (std::size_t k = 0; k < std::min(bytesBefore.size(), bytesAfter.size()); ++k) {
    if (bytesBefore[k] == bytesAfter[k] || explained[k]) continue;
    TableChange change;
    change.oldValue = ByteText(bytesBefore[k]);
    change.newValue = ByteText(bytesAfter[k]);
    change.byteOffset = k;
    changes.push_back(std::move(change));
  }
  return changes;
}

std::vector<std::string> DiffFields(const std::vector<TableField>& a, const std::vector<TableField>& b,
                                    std::span<const std::uint8_t> bytesA, std::span<const std::uint8_t> bytesB) {
  std::vector<std::string> lines;
  for (const TableChange& change : ListChanges(a, b, bytesA, bytesB)) {
    lines.push_back(change.Label() + ": " + change.oldValue + " -> " + change.newValue);
  }
  return lines;
}

std::vector<TableChange> TProgChanges(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  const auto a = RecordFrom<StructProgrammTableType>(before);
  const auto b = RecordFrom<StructProgrammTableType>(after);
  return ListChanges(TProgFields(a), TProgFields(b), before, after);
}

std::vector<TableChange> TProg2Changes(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  const auto a = RecordFrom<StructProgrammTable2Type>(before);
  const auto b = RecordFrom<StructProgrammTable2Type>(after);
  return ListChanges(TProg2Fields(a), TProg2Fields(b), before, after);
}

std::string ReviewLine(const TableChange& change) {
  std::string line = change.page.empty() ? std::string() : "[" + change.page + "] ";
  line += change.Label();
  if (line.back() != ':') line += ':';  // block-page captions end with their own colon
  return line + " " + change.oldValue + " -> " + change.newValue;
}

}  // namespace t4700
