#include "settings/table_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "settings/channel_blocks.h"
#include "settings/grids.h"
#include "settings/value_model.h"

namespace t4700 {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> ParseNumber(std::string_view text) {
  text = TrimBlanks(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string JoinTicked(std::span<const std::string_view> names, std::uint64_t mask) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!((mask >> i) & 1)) continue;
    if (!out.empty()) out += ", ";
    out += names[i];
  }
  return out.empty() ? "-" : out;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

std::string ElementLabel(const Catalogue& catalogue, const ElementDesc& desc) {
  return std::to_string(desc.number) + " " + std::string(catalogue.DisplayCaption(desc.number));
}

// The title of grid column c (1-based); kept columns the grid does not show are named by their bit.
std::string ColumnTitle(const GridDesc& grid, int column) {
  if (column <= static_cast<int>(grid.columnTitles.size())) {
    return std::string(grid.columnTitles[static_cast<std::size_t>(column - 1)]);
  }
  return "bit " + std::to_string(column - 1);
}

std::string GridRowText(const GridDesc& grid, std::uint16_t marks) {
  std::string out;
  for (int column = 1; column <= grid.storedColumns; ++column) {
    if (!((marks >> (column - 1)) & 1)) continue;
    if (!out.empty()) out += ", ";
    out += ColumnTitle(grid, column);
  }
  return out.empty() ? "-" : out;
}

std::string_view GridHeader(const GridDesc& grid) {
  return &grid == &InputsGrid() ? "Настройка входов" : "Настройка выходов";
}

std::string_view ControlText(std::string_view name) {
  for (const BlockControlDesc& control : CtrlChBlockPage().controls) {
    if (control.name == name) return control.text;
  }
  return name;
}

void AddGridFields(std::vector<TableField>& fields, const GridDesc& grid, TProgEditorModel& model,
                   std::string_view page) {
  const int rows = static_cast<int>(grid.rowTitles.size());
  for (int row = 0; row < rows; ++row) {
    const std::uint16_t marks = &grid == &InputsGrid() ? model.InputsRow(row) : model.OutputsRow(row);
    for (int column = 1; column <= grid.storedColumns; ++column) {
      fields.push_back({std::string(GridHeader(grid)) + " / " + std::string(grid.rowTitles[static_cast<std::size_t>(row)]) +
                            " / " + ColumnTitle(grid, column),
        OnOff((marks >> (column - 1)) & 1), grid.offset + 2 * static_cast<std::size_t>(row), 2,
                        std::nullopt, page});
    }
  }
}

struct BlockSpin {
  std::string_view control;
  std::int64_t BlockPageValues::*value;
  std::size_t base;
  std::size_t stride;
};

constexpr BlockSpin kBlockSpins[] = {
    {"SE_CtrlChTable_Temperature", &BlockPageValues::temperature, tprog::kCtrlChTable_Temperature, 1},
    {"SE_CtrlChTable_DelayOn", &BlockPageValues::delayOn, tprog::kCtrlChTable_DelayOn, 2},
    {"SE_CtrlChTable_DelayOff", &BlockPageValues::delayOff, tprog::kCtrlChTable_DelayOff, 2},
    {"SE_CtrlChTable_T1", &BlockPageValues::t1, tprog::kCtrlChTable_T1, 2},
    {"SE_CtrlChTable_T2", &BlockPageValues::t2, tprog::kCtrlChTable_T2, 2},
    {"SE_CtrlChTable_T3", &BlockPageValues::t3, tprog::kCtrlChTable_T3, 2},
};

void AddBlockFields(std::vector<TableField>& fields, const StructProgrammTableType& record,
                    std::string_view pageCaption) {
  const BlockPageDesc& desc = CtrlChBlockPage();
  const auto add = [&fields, pageCaption](std::string label, std::string value, std::size_t offset, std::size_t size) {
    fields.push_back({std::move(label), std::move(value), offset, size, std::nullopt, pageCaption});
  };
  for (int block = 0; block < static_cast<int>(tprog::kBlockCount); ++block) {
    const BlockPageValues page = ReadBlCtrlChPage(record, block);
    const std::string prefix = std::string(desc.blockNames[static_cast<std::size_t>(block)]) + " / ";
    const auto b = static_cast<std::size_t>(block);
    for (std::size_t i = 0; i < desc.realChannelNames.size(); ++i) {
      add(prefix + "Канал для блока: " + std::string(desc.realChannelNames[i]),
        OnOff((page.realChMask >> i) & 1), tprog::kCtrlChTable_RealChMask + 2 * b, 2);
    }
    for (std::size_t i = 0; i < desc.conditionCaptions.size(); ++i) {
      const std::size_t entry = tprog::kCtrlChTable_Condition + 4 * i;
      add(prefix + "Условия, вкл. / " + std::string(desc.conditionCaptions[i]),
        OnOff((page.conditionOn >> i) & 1), entry, 2);
      add(prefix + "Условия, выкл. / " + std::string(desc.conditionCaptions[i]),
        OnOff((page.conditionOff >> i) & 1), entry + 2, 2);
    }
    for (std::size_t j = 0; j < desc.eventCaptions.size(); ++j) {
      const std::size_t entry = tprog::kCtrlChTable_Event + 4 * j;
      add(prefix + "События, вкл. / " + std::string(desc.eventCaptions[j]),
        OnOff((page.eventOn >> j) & 1), entry, 2);
      add(prefix + "События, выкл. / " + std::string(desc.eventCaptions[j]),
        OnOff((page.eventOff >> j) & 1), entry + 2, 2);
    }
    add(prefix + std::string(ControlText("CheckBox_CtrlChTable_ImpType")), OnOff(page.impType),
                      tprog::kCtrlChTable_ImpType, 2);
    for (const BlockSpin& spin : kBlockSpins) {
      add(prefix + std::string(ControlText(spin.control)), std::to_string(page.*spin.value),
        spin.base + spin.stride * b, spin.stride);
    }
  }
}

std::string_view PageCaption(const Catalogue& catalogue, std::size_t page) {
  return page < catalogue.pages.size() ? catalogue.pages[page].caption : std::string_view();
}

// The page the catalogue walk has reached at its entry `op` (a grid's place).
std::string_view PageOfLayout(const Catalogue& catalogue, LayoutOp op) {
  std::size_t page = 0;
  for (const CatalogueEntry& entry : catalogue.entries) {
    if (entry.layout == LayoutOp::NewPage) ++page;
    if (entry.layout == op) break;
  }
  return PageCaption(catalogue, page);
}

void AddElementFields(std::vector<TableField>& fields, const Catalogue& catalogue, const ValueModel& values) {
  std::size_t page = 0;
  for (const CatalogueEntry& entry : catalogue.entries) {
    if (entry.layout) {
      if (*entry.layout == LayoutOp::NewPage) ++page;
      continue;
    }
    const ElementDesc& desc = entry.element;
    fields.push_back({ElementLabel(catalogue, desc), ValueText(desc, values.Value(desc.number)), desc.offset,
                      desc.Width(), desc.number, PageCaption(catalogue, page)});
  }
}

void ShowBlocks(std::vector<std::string>& lines, const StructProgrammTableType& record) {
  const BlockPageDesc& desc = CtrlChBlockPage();
  lines.push_back("== Бл.упр.CH ==");
  for (int block = 0; block < static_cast<int>(tprog::kBlockCount); ++block) {
    const BlockPageValues page = ReadBlCtrlChPage(record, block);
    lines.push_back(std::string(desc.blockNames[static_cast<std::size_t>(block)]) + ":");
    lines.push_back("  Канал для блока: " + JoinTicked(desc.realChannelNames, page.realChMask));
    lines.push_back("  Условия, вкл.: " + JoinTicked(desc.conditionCaptions, page.conditionOn));
    lines.push_back("  Условия, выкл.: " + JoinTicked(desc.conditionCaptions, page.conditionOff));
    lines.push_back("  События, вкл.: " + JoinTicked(desc.eventCaptions, page.eventOn));
    lines.push_back("  События, выкл.: " + JoinTicked(desc.eventCaptions, page.eventOff));
    lines.push_back("  " + std::string(ControlText("CheckBox_CtrlChTable_ImpType")) + ": " + OnOff(page.impType));
    for (const BlockSpin& spin : kBlockSpins) {
      lines.push_back("  " + std::string(ControlText(spin.control)) + " " + std::to_string(page.*spin.value));
    }
    if (CodeChannelWarningVisible(block)) lines.push_back("  " + std::string(desc.warningText));
  }
}

std::vector<std::string> ShowCatalogue(const Catalogue& catalogue, const ValueModel& values, TProgEditorModel* grids) {
  std::vector<std::string> lines;
  for (const CatalogueEntry& entry : catalogue.entries) {
    if (!entry.layout) {
      const ElementDesc& desc = entry.element;
      char number[8];
      std::snprintf(number, sizeof number, "%3u", static_cast<unsigned>(desc.number));
      lines.push_back(std::string(number) + "  " + std::string(catalogue.DisplayCaption(desc.number)) + ": " +
                      ValueText(desc, values.Value(desc.number)));
      continue;
    }
    switch (*entry.layout) {
      case LayoutOp::SectionHeader:
        if (!TrimBlanks(entry.text).empty()) lines.push_back("== " + std::string(entry.text) + " ==");
        break;
      case LayoutOp::SubsectionHeader:
        if (!TrimBlanks(entry.text).empty()) lines.push_back("-- " + std::string(entry.text) + " --");
        break;
      case LayoutOp::NewPage: break;
      case LayoutOp::PlaceInputsGrid:
      case LayoutOp::PlaceOutputsGrid: {
        if (!grids) break;
        const bool inputs = *entry.layout == LayoutOp::PlaceInputsGrid;
        const GridDesc& grid = inputs ? InputsGrid() : OutputsGrid();
        for (int row = 0; row < static_cast<int>(grid.rowTitles.size()); ++row) {
          const std::uint16_t marks = inputs ? grids->InputsRow(row) : grids->OutputsRow(row);
          lines.push_back("  " + std::string(grid.rowTitles[static_cast<std::size_t>(row)]) + ": " +
                          GridRowText(grid, marks));
        }
        break;
      }
    }
  }
  return lines;
}

}  // namespace

std::string ValueText(const ElementDesc& desc, const WidgetValue& value) {
  const CreationParams params = desc.Params();
  switch (desc.kind) {
    case CtrlElemPhone:
    case CtrlElemCode4:
    case CtrlElemText: return "\"" + value.text + "\"";
    case CtrlElemTime:
      return value.text.size() == 4 ? value.text.substr(0, 2) + ":" + value.text.substr(2) : value.text;
    case CtrlElemHexByte: return value.text;
    case CtrlElemSpinByte:
    case CtrlElemSpinWord:
    case CtrlElemSpinDword: return std::to_string(value.number);
    case CtrlElemCheck: return OnOff(value.ticked);
    case CtrlElemCheckList: return JoinTicked(params.items, value.mask);
    case CtrlElemCombo:
      if (value.index < 0 || static_cast<std::size_t>(value.index) >= params.items.size()) return "(no selection)";
      return std::string(params.items[static_cast<std::size_t>(value.index)]);
    case CtrlElemNone: break;
  }
  return {};
}

std::optional<WidgetValue> ParseValueText(const ElementDesc& desc, std::string_view text, std::string* error) {
  const CreationParams params = desc.Params();
  WidgetValue value;
  auto fail = [&](std::string message) -> std::optional<WidgetValue> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  const std::string_view trimmed = TrimBlanks(text);
  switch (desc.kind) {
    case CtrlElemPhone:
    case CtrlElemText: value.text = std::string(text); return value;
    case CtrlElemCode4:
      if (!trimmed.empty() && (trimmed.size() != 4 || !AllDigits(trimmed))) return fail("expected four digits");
      value.text = std::string(trimmed);
      return value;
    case CtrlElemHexByte: {
      // The two digits of the byte's hex form. A stored byte shows letters
      // A..F too, so what is shown can be typed back.
      const bool hex = std::all_of(trimmed.begin(), trimmed.end(),
                                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
      if (!trimmed.empty() && (trimmed.size() != 2 || !hex)) return fail("expected two hex digits");
      for (char c : trimmed) value.text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return value;
    }
    case CtrlElemTime: {
      std::string digits(trimmed);
      if (digits.size() == 5 && digits[2] == ':') digits.erase(2, 1);
      if (!digits.empty() && (digits.size() != 4 || !AllDigits(digits))) return fail("expected hh:mm");
      value.text = digits;
      return value;
    }
    case CtrlElemSpinByte:
    case CtrlElemSpinWord:
    case CtrlElemSpinDword: value.number = SpinValueFromText(text, params); return value;
    case CtrlElemCheck: {
      const std::string word = Lower(trimmed);
      if (word == "on" || word == "1" || word == "yes" || word == "true") value.ticked = true;
      else if (word == "off" || word == "0" || word == "no" || word == "false") value.ticked = false;
      else return fail("expected on or off");
      return value;
    }
    case CtrlElemCombo: {
      if (Lower(trimmed) == "none") return value;
      for (std::size_t i = 0; i < params.items.size(); ++i) {
        if (params.items[i] == trimmed) {
          value.index = static_cast<int>(i);
          return value;
        }
      }
      const auto index = ParseNumber(trimmed);
      if (index && (*index == -1 || (*index >= 0 && static_cast<std::size_t>(*index) < params.items.size()))) {
        value.index = static_cast<int>(*index);
        return value;
      }
      return fail("expected an item's index (0.." + std::to_string(params.items.size() - 1) + "), its text or none");
    }
    case CtrlElemCheckList: {
      if (trimmed.empty() || Lower(trimmed) == "none" || trimmed == "-") return value;
      if (const auto number = ParseNumber(trimmed)) {
        if (*number < 0 || *number > 0xFFFF) return fail("a mask must be 0..0xFFFF");
        value.mask = static_cast<std::uint16_t>(*number);
        return value;
      }
      std::string_view rest = trimmed;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = TrimBlanks(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const auto found = std::find(params.items.begin(), params.items.end(), name);
        if (found == params.items.end()) return fail("no item \"" + std::string(name) + "\"");
        value.mask = static_cast<std::uint16_t>(value.mask | (1u << (found - params.items.begin())));
      }
      return value;
    }
    case CtrlElemNone: break;
  }
  return fail("element has no widget");
}

std::vector<TableField> TProgFields(const StructProgrammTableType& record) {
  StructProgrammTableType copy = record;
  TProgEditorModel model;
  model.PutDataToAllControlElem(copy);
  std::vector<TableField> fields;
  const Catalogue& catalogue = TProgCatalogue();
  AddElementFields(fields, catalogue, model.values());
  AddGridFields(fields, InputsGrid(), model, PageOfLayout(catalogue, LayoutOp::PlaceInputsGrid));
  AddGridFields(fields, OutputsGrid(), model, PageOfLayout(catalogue, LayoutOp::PlaceOutputsGrid));
  // The block page comes after the pages the catalogue walk fills.
  const std::span<const PageDesc> pages = catalogue.pages;
  AddBlockFields(fields, copy, pages.empty() ? std::string_view() : pages.back().caption);
  return fields;
}

std::vector<TableField> TProg2Fields(const StructProgrammTable2Type& record) {
  StructProgrammTable2Type copy = record;
  TProg2EditorModel model;
  model.PutDataToAllControlElem(copy);
  std::vector<TableField> fields;
  AddElementFields(fields, TProg2Catalogue(), model.values());
  return fields;
}

std::vector<std::string> ShowTProg(const StructProgrammTableType& record) {
  StructProgrammTableType copy = record;
  TProgEditorModel model;
  model.PutDataToAllControlElem(copy);
  std::vector<std::string> lines = ShowCatalogue(TProgCatalogue(), model.values(), &model);
  ShowBlocks(lines, copy);
  return lines;
}

std::vector<std::string> ShowTProg2(const StructProgrammTable2Type& record) {
  StructProgrammTable2Type copy = record;
  TProg2EditorModel model;
  model.PutDataToAllControlElem(copy);
  return ShowCatalogue(TProg2Catalogue(), model.values(), nullptr);
}

}  // namespace t4700
