// Transfer commands: the two tables to and from the unit, factory values,
// reset and the DataLog.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/exit_signals.h"
#include "cli/op_exit.h"
#include "cli/table_write_options.h"
#include "ops/operations.h"

namespace t4700::cli {
namespace {

int ReadTableCommand(const GlobalOptions& options, TableKind table, const std::string& outFile) {
  const char* name = table == TableKind::TProg ? "read-table" : "read-table2";
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, name, &status);
  if (!context) return status;
  Session& session = context->session;
  const int result = ReadTable(session, table);
  EndCommand(session);
  if (result != kOpOk || outFile.empty()) return ExitStatusOf(result);
  const OpResult saved = table == TableKind::TProg
                             ? SaveTableFile(session, [&outFile](const std::string&) { return outFile; })
                             : SaveTable2File(session, outFile);
  return ExitStatusOf(*context, saved);
}

int WriteTableCommand(const GlobalOptions& options, TableKind table, const std::string& file,
                      const TableWriteOptions& writeOptions) {
  const char* name = table == TableKind::TProg ? "write-table" : "write-table2";
  std::unique_ptr<CommandContext> context = MakeCommandContext(options);
  if (!context) return kExitUsage;
  Session& session = context->session;
  // The unit takes a new table only with the final confirmation (EndUpload).
  const InterruptNote note =
      table == TableKind::TProg
          ? InterruptNote{"write-table interrupted before its final confirmation: the unit keeps its old table",
                          "write-table interrupted after its final confirmation was sent: the unit may hold the "
                          "new table; read it to be sure",
                          &session.EndUploadSent}
          : InterruptNote{"write-table2 interrupted before its final confirmation: the unit keeps its old table 2",
                          "write-table2 interrupted after its final confirmation was sent: the unit may hold the "
                          "new table 2; read it to be sure",
                          &session.EndUploadSent};
  ScopedInterruptNote interruptNote(note);
  // The file is the table: load it first, so a bad file never reaches the unit.
  const OpResult loaded = table == TableKind::TProg ? LoadTableFile(session, file, nullptr)
                                                    : LoadTable2File(session, file);
  if (!loaded.ok()) return loaded.fileError ? ExitStatusOf(*context, loaded) : kExitUsage;
  if (!ConnectContext(*context, options, UnitMode::Config, name)) return kExitFailed;
  if (!PrepareTableWrite(*context, options, writeOptions, table, name)) {
    EndCommand(session);
    return kExitFailed;
  }
  if (writeOptions.dryRun) {
    PrintTableReview(*context, table);
    EndCommand(session);
    return kExitOk;
  }
  const int result = WriteTable(session, table);
  EndCommand(session);
  return ExitStatusOf(result);
}

int FactoryDefaultsCommand(const GlobalOptions& options) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "factory-defaults", &status);
  if (!context) return status;
  const int result = FactoryDefaults(context->session);
  EndCommand(context->session);
  return ExitStatusOf(result);
}

int ResetCommand(const GlobalOptions& options) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "reset", &status);
  if (!context) return status;
  // The unit restarts: nothing more is sent, not even the radio farewell.
  return ExitStatusOf(ResetUnit(context->session));
}

int DataLogCommand(const GlobalOptions& options, const std::string& folder) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "datalog", &status);
  if (!context) return status;
  context->host.CatchInterrupt();  // Ctrl-C: Break, the files written so far stay
  const OpResult result =
      ReadDataLog(context->session, folder.empty() ? DataLogFolder(ProgramFolder()) : folder);
  EndCommand(context->session);
  return ExitStatusOf(*context, result);
}

}  // namespace

void AddTransferCommands(CLI::App& app, GlobalOptions& options, int* exitStatus) {
  auto outFile = std::make_shared<std::string>();
  CLI::App* readTable = app.add_subcommand(
      "read-table", "Read the programming table (TProg) from the unit; with -o also save it as a .nld file");
  readTable->add_option("-o,--output", *outFile, "Save the table read to this .nld file")->type_name("F.nld");
  readTable->callback(
      [&options, exitStatus, outFile] { *exitStatus = ReadTableCommand(options, TableKind::TProg, *outFile); });

  auto inFile = std::make_shared<std::string>();
  CLI::App* writeTable =
      app.add_subcommand("write-table", "Load a .nld table file (716 bytes) and write it to the unit");
  writeTable->add_option("file", *inFile, "The table file")->required()->type_name("F.nld");
  auto writeOptions = std::make_shared<TableWriteOptions>();
  AddTableWriteOptions(*writeTable, *writeOptions);
  writeTable->callback([&options, exitStatus, inFile, writeOptions] {
    *exitStatus = WriteTableCommand(options, TableKind::TProg, *inFile, *writeOptions);
  });

  auto outFile2 = std::make_shared<std::string>();
  CLI::App* readTable2 = app.add_subcommand(
      "read-table2", "Read programming table 2 (TProg2) from the unit; with -o also save its 64 bytes to a file");
  readTable2->add_option("-o,--output", *outFile2, "Save the 64 bytes read to this file")->type_name("F");
  readTable2->callback(
      [&options, exitStatus, outFile2] { *exitStatus = ReadTableCommand(options, TableKind::TProg2, *outFile2); });

  auto inFile2 = std::make_shared<std::string>();
  CLI::App* writeTable2 =
      app.add_subcommand("write-table2", "Write programming table 2 to the unit from a raw 64-byte file");
  writeTable2->add_option("file", *inFile2, "The 64-byte table file")->required()->type_name("F");
  auto writeOptions2 = std::make_shared<TableWriteOptions>();
  AddTableWriteOptions(*writeTable2, *writeOptions2);
  writeTable2->callback([&options, exitStatus, inFile2, writeOptions2] {
    *exitStatus = WriteTableCommand(options, TableKind::TProg2, *inFile2, *writeOptions2);
  });

  CLI::App* factory = app.add_subcommand(
      "factory-defaults", "Make the unit restore the factory values of its programming table");
  factory->callback([&options, exitStatus] { *exitStatus = FactoryDefaultsCommand(options); });

  CLI::App* reset = app.add_subcommand("reset", "Restart the unit (connect again afterwards)");
  reset->callback([&options, exitStatus] { *exitStatus = ResetCommand(options); });

  auto folder = std::make_shared<std::string>();
  CLI::App* datalog = app.add_subcommand(
      "datalog", "Read the unit's DataLog; each finished segment becomes a file logYYMMDD_hhmmss.txt (Ctrl-C: Break)");
  datalog->add_option("--dir", *folder, "Folder for the log files (default: beside the program, as the window; when that "
                     "folder is read-only, ~/.local/share/t4700/datalog)")->type_name("D");
  datalog->callback([&options, exitStatus, folder] { *exitStatus = DataLogCommand(options, *folder); });
}

}  // namespace t4700::cli
