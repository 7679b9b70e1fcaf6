// Offline commands on table files: list, change and compare tables through the
// same catalogue and conversions as the editor windows.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "ops/file_io.h"
#include "settings/catalogue.h"
#include "settings/table_text.h"
#include "settings/value_model.h"

namespace t4700::cli {
namespace {

struct TableOptions {
  bool table2 = false;
  std::string file;
  std::string otherFile;  // diff: the second file
  std::vector<std::string> assignments;
};

// Reads a table file that must hold exactly one record.
bool LoadRecord(const std::string& path, std::span<std::uint8_t> record) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error, record.size() + 1)) {
    std::cerr << "t4700: " << error << '\n';
    return false;
  }
  if (bytes.size() != record.size()) {
    std::cerr << "t4700: " << path << ": a table file holds " << record.size() << " bytes, this one "
              << bytes.size() << '\n';
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return true;
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::cout << line << '\n';
}

int Show(const TableOptions& options) {
  if (options.table2) {
    StructProgrammTable2Type record;
    if (!LoadRecord(options.file, record.span())) return kExitUsage;
    PrintLines(ShowTProg2(record));
  } else {
    StructProgrammTableType record;
    if (!LoadRecord(options.file, record.span())) return kExitUsage;
    PrintLines(ShowTProg(record));
  }
  return kExitOk;
}

struct Assignment {
  const ElementDesc* desc = nullptr;
  WidgetValue value;
};

bool ParseAssignment(const Catalogue& catalogue, const std::string& text, Assignment& out) {
  const std::size_t equals = text.find('=');
  unsigned number = 0;
  const char* begin = text.data();
  const char* end = text.data() + (equals == std::string::npos ? 0 : equals);
  auto [stop, error] = std::from_chars(begin, end, number);
  if (equals == std::string::npos || error != std::errc{} || stop != end || number > 0xFFFF) {
    std::cerr << "t4700: \"" << text << "\": expected N=VALUE with an element number N\n";
    return false;
  }
  out.desc = catalogue.Find(static_cast<std::uint16_t>(number));
  if (!out.desc) {
    std::cerr << "t4700: no element " << number << " in this table (elements " << catalogue.firstNumber << ".."
              << catalogue.firstNumber + catalogue.elementCount - 1 << ")\n";
    return false;
  }
  std::string why;
  const auto value = ParseValueText(*out.desc, std::string_view(text).substr(equals + 1), &why);
  if (!value) {
    std::cerr << "t4700: element " << number << " (" << KindName(out.desc->kind) << "): " << why << '\n';
    return false;
  }
  out.value = *value;
  return true;
}

std::vector<std::string> ChangedFields(const StructProgrammTableType& a, const StructProgrammTableType& b) {
  return DiffFields(TProgFields(a), TProgFields(b), a.span(), b.span());
}
std::vector<std::string> ChangedFields(const StructProgrammTable2Type& a, const StructProgrammTable2Type& b) {
  return DiffFields(TProg2Fields(a), TProg2Fields(b), a.span(), b.span());
}

// Puts the record into the editor model, applies the assignments as typed
// values, takes everything back as the editor's "Сохранить" would, then shows
// what each changed element now holds.
template <typename Record, typename Model>
int SetElements(const TableOptions& options, const Catalogue& catalogue) {
  const std::string& path = options.file;
  Record record;
  if (!LoadRecord(path, record.span())) return kExitUsage;
  const Record loaded = record;
  std::vector<Assignment> assignments(options.assignments.size());
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    if (!ParseAssignment(catalogue, options.assignments[i], assignments[i])) return kExitUsage;
  }
  Model model;
  model.PutDataToAllControlElem(record);
  for (const Assignment& assignment : assignments) model.values().SetValue(assignment.desc->number, assignment.value);
  model.GetDataFromAllControlElem(record);

  std::string error;
  if (!WriteFileAtomically(path, record.span(), error)) {
    std::cerr << "t4700: " << error << '\n';
    return kExitUsage;
  }
  Record stored = record;
  Model check;
  check.PutDataToAllControlElem(stored);
  std::vector<std::string> namedLabels;
  for (const Assignment& assignment : assignments) {
    const std::uint16_t number = assignment.desc->number;
    namedLabels.push_back(std::to_string(number) + ' ' + std::string(catalogue.DisplayCaption(number)) + ": ");
    std::cout << namedLabels.back() << ValueText(*assignment.desc, check.values().Value(number)) << '\n';
  }
  // The editor's rules may change more than was named (grid bits no column
  // shows are stored as 0): every other change is listed as table diff would.
  std::vector<std::string> others = ChangedFields(loaded, record);
  std::erase_if(others, [&](const std::string& line) {
    return std::any_of(namedLabels.begin(), namedLabels.end(),
                       [&](const std::string& label) { return line.rfind(label, 0) == 0; });
  });
  if (!others.empty()) {
    std::cout << "Also changed by the editor's rules:\n";
    for (const std::string& line : others) std::cout << "  " << line << '\n';
  }
  std::cout << "Written " << path << '\n';
  return kExitOk;
}

int Diff(const TableOptions& options) {
  std::vector<std::string> lines;
  if (options.table2) {
    StructProgrammTable2Type a, b;
    if (!LoadRecord(options.file, a.span()) || !LoadRecord(options.otherFile, b.span())) return kExitUsage;
    lines = DiffFields(TProg2Fields(a), TProg2Fields(b), a.span(), b.span());
  } else {
    StructProgrammTableType a, b;
    if (!LoadRecord(options.file, a.span()) || !LoadRecord(options.otherFile, b.span())) return kExitUsage;
    lines = DiffFields(TProgFields(a), TProgFields(b), a.span(), b.span());
  }
  PrintLines(lines);
  return lines.empty() ? kExitOk : kExitFailed;
}

}  // namespace

void AddTableFileCommands(CLI::App& app, GlobalOptions& /*options*/, int* exitStatus) {
  CLI::App* table = app.add_subcommand("table", "Show, change and compare table files (.nld) offline");
  table->require_subcommand(1);

  auto showOptions = std::make_shared<TableOptions>();
  CLI::App* show = table->add_subcommand("show", "List every parameter, the inputs and outputs grids and the "
                                                 "ten channel blocks as the editor shows them");
  show->add_option("file", showOptions->file, "the table file (716 bytes; 64 with --table2)")->required();
  show->add_flag("--table2", showOptions->table2, "the file holds table 2");
  show->callback([showOptions, exitStatus] { *exitStatus = Show(*showOptions); });

  auto setOptions = std::make_shared<TableOptions>();
  CLI::App* set = table->add_subcommand("set", "Change parameters by element number as the editor would store "
                                               "them, and rewrite the file");
  set->add_option("file", setOptions->file, "the table file")->required();
  set->add_option("assignments", setOptions->assignments, "N=VALUE ...")->required();
  set->add_flag("--table2", setOptions->table2, "the file holds table 2");
  set->footer(
      "VALUE as typed into the element's widget: on/off; a number (a text that is no number reads as the "
      "minimum; out of range is clamped); a list item's text or index, or none; check-list item names "
      "separated by commas; hh:mm; four digits; two hex digits; any text. Element numbers and captions: "
      "t4700 table show FILE.");
  set->callback([setOptions, exitStatus] {
    *exitStatus = setOptions->table2
                      ? SetElements<StructProgrammTable2Type, TProg2EditorModel>(*setOptions, TProg2Catalogue())
                      : SetElements<StructProgrammTableType, TProgEditorModel>(*setOptions, TProgCatalogue());
  });

  auto diffOptions = std::make_shared<TableOptions>();
  CLI::App* diff = table->add_subcommand("diff", "List what differs between two table files; exit 0 same, "
                                                 "1 different, 2 unreadable");
  diff->add_option("a", diffOptions->file, "the first table file")->required();
  diff->add_option("b", diffOptions->otherFile, "the second table file")->required();
  diff->add_flag("--table2", diffOptions->table2, "the files hold table 2");
  diff->callback([diffOptions, exitStatus] { *exitStatus = Diff(*diffOptions); });
}

}  // namespace t4700::cli
