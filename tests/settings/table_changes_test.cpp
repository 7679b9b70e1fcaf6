// The list of what a write changes: every kind of element, both grids, the
// block page and unbound bytes, compared whole with a golden text.
#include "settings/table_changes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/catalogue.h"
#include "settings/table_text.h"
#include "settings/value_model.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
const fs::path kGoldenDir = fs::path(T4700_SOURCE_DIR) / "tests/settings/golden";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

WidgetValue Typed(std::uint16_t number, std::string_view text) {
  std::string error;
  const std::optional<WidgetValue> value = ParseValueText(*TProgCatalogue().Find(number), text, &error);
  EXPECT_TRUE(value) << number << ": " << error;
  return value.value_or(WidgetValue{});
}

// A unit's table as it might come, then the user's edits through the editor model.
StructProgrammTableType Before() {
  StructProgrammTableType record;
  for (std::size_t i = 0; i < record.bytes.size(); ++i) record.bytes[i] = static_cast<std::uint8_t>(i * 7 % 5);
  TProgEditorModel model;
  model.PutDataToAllControlElem(record);
  model.GetDataFromAllControlElem(record);  // what the editor keeps when nothing is touched
  return record;
}

StructProgrammTableType Edited(StructProgrammTableType record) {
  TProgEditorModel model;
  model.PutDataToAllControlElem(record);
  const std::pair<std::uint16_t, std::string_view> edits[] = {
      {0, "55"},                          // spin byte
      {6, "on"},                          // flag bit
      {89, "off"},                        // flag byte
      {46, "Датчик внутренний"},          // combo
      {51, "+79001234567"},               // phone
      {79, "1234"},                       // code of four digits
      {91, "07:45"},                      // time
      {161, "19200"},                     // spin word
      {163, "A7"},                        // hex byte
      {193, "OUT1, OUT4K, ZTK_K5"},       // check list
      {197, "internet.example"},          // text
      {208, "on"},                        // an element of the inputs page
  };
  for (const auto& [number, text] : edits) model.values().SetValue(number, Typed(number, text));
  model.InputsRow(1) ^= 1u << 1;   // Тормоз on INP2+
  model.OutputsRow(3) ^= 1u << 6;  // Стартер on SIREN+
  model.blockPage().delayOn = 90;  // Блок 1, the block the page shows
  model.blockPage().eventOn ^= 1u << 2;
  model.GetDataFromAllControlElem(record);
  model.SelectBlock(record, 9);
  model.blockPage().temperature = -12;  // Блок 10
  model.GetDataFromAllControlElem(record);
  record.bytes[705] ^= 0x80;  // a byte no widget shows
  return record;
}

TEST(TableChangesTest, EveryKindOfElementAndPageMatchesTheGoldenText) {
  const StructProgrammTableType before = Before();
  const StructProgrammTableType after = Edited(before);
  std::string text;
  for (const TableChange& change : TProgChanges(before.bytes, after.bytes)) text += ReviewLine(change) + "\n";
  EXPECT_EQ(text, ReadText(kGoldenDir / "review_tprog.txt"));
}

TEST(TableChangesTest, FieldsOfAChangeAndNothingForTheSameTable) {
  const StructProgrammTableType before = Before();
  EXPECT_TRUE(TProgChanges(before.bytes, before.bytes).empty());

  StructProgrammTableType after = before;
  TProgEditorModel model;
  model.PutDataToAllControlElem(after);
  model.values().SetValue(193, Typed(193, "OUT2, OUT3"));
  model.GetDataFromAllControlElem(after);
  after.bytes[102] = static_cast<std::uint8_t>(after.bytes[102] + 1);
  const std::vector<TableChange> changes = TProgChanges(before.bytes, after.bytes);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].number, 193);
  EXPECT_EQ(changes[0].caption, std::string(TProgCatalogue().DisplayCaption(193)));
  EXPECT_EQ(changes[0].page, "Настройки");
  EXPECT_EQ(changes[0].newValue, "OUT2, OUT3");
  EXPECT_FALSE(changes[0].byteOffset);
  EXPECT_EQ(changes[1].byteOffset, 102u);
  EXPECT_EQ(changes[1].page, "");
  EXPECT_EQ(ReviewLine(changes[1]), "byte 102: " + changes[1].oldValue + " -> " + changes[1].newValue);
}

TEST(TableChangesTest, Table2ElementsOnItsOnePage) {
  StructProgrammTable2Type before{};
  StructProgrammTable2Type after = before;
  TProg2EditorModel model;
  model.PutDataToAllControlElem(after);
  model.values().SetValue(513, WidgetValue::Number(120000));
  model.GetDataFromAllControlElem(after);
  after.bytes[50] = 0x01;
  std::vector<std::string> lines;
  for (const TableChange& change : TProg2Changes(before.bytes, after.bytes)) lines.push_back(ReviewLine(change));
  EXPECT_EQ(lines, (std::vector<std::string>{"[Настройки] 513 Текущий пробег (км): 0 -> 120000",
                                             "byte 50: 0x00 -> 0x01"}));
}

}  // namespace
}  // namespace t4700
