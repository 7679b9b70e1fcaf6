// backups: the table backups that write-table keeps, newest first.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/table_write_options.h"
#include "ops/backup_list.h"
#include "ops/table_backup.h"

namespace t4700::cli {
namespace {

// CLI11 fills both fields through the shared pointer made in AddBackupCommands; they stay empty
// when the options are absent, and an empty serial means all units.
struct BackupsOptions {
  std::string backupDir;
  std::string serial;
};

// Eight uppercase hex digits, e.g. 0x1A2B gives "00001A2B"; "unknown " has the same eight
// characters, so the SN column keeps its width.
std::string SerialText(const std::optional<std::uint32_t>& serial) {
  if (!serial) return "unknown ";
  char text[16];
  std::snprintf(text, sizeof text, "%08X", *serial);
  return text;
}

int ListBackupsCommand(const GlobalOptions& options, const BackupsOptions& backupsOptions) {
  std::optional<std::uint32_t> serial;
  if (!backupsOptions.serial.empty()) {
    const std::string& text = backupsOptions.serial;
    std::uint32_t value = 0;
    // Base 16 accepts no "0x" prefix: for "0x1A" parsing stops at the x, end falls short of the
    // text, and the command ends with kExitUsage. A value beyond 32 bits fails with
    // result_out_of_range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) {
      std::cerr << "t4700: --serial: \"" << text << "\" is no hexadecimal serial number\n";
      return kExitUsage;
    }
    serial = value;
  }
  const std::string iniPath = ConfigPath(options);
  TableWriteSafety safety;
  ConfigureBackups(safety, iniPath, ConfiguredBackupDir(LoadConfig(iniPath, ProgramFolder()), backupsOptions.backupDir));
  const std::vector<std::string> folders = BackupFolders(safety);
  std::string error;
  std::vector<BackupFile> backups = ListBackups(folders, &error);
  // Filtering happens before the error check, so a listing error still ends with kExitUsage
  // whatever the filter kept.
  if (serial) backups = BackupsOfUnit(backups, serial);
  if (!error.empty()) {
    std::cerr << "t4700: " << error << '\n';
    return kExitUsage;
  }
  if (backups.empty()) {
    // Only the first backup folder is named in the message.
    std::cout << "No backups" << (serial ? " of SN" + SerialText(serial) : std::string()) << " in " << folders.front()
              << '\n';
    return kExitOk;
  }
  std::cout << "SN        Table   Date       Time      File\n";
  // Rows keep the order ListBackups returned; the two-space gaps match the widths of the header
  // line.
  for (const BackupFile& backup : backups) {
    std::cout << SerialText(backup.serial) << "  " << (backup.table == TableKind::TProg ? "TProg " : "TProg2") << "  "
              << backup.date << " " << backup.time << "  " << backup.path << '\n';
  }
  return kExitOk;
}

}  // namespace

void AddBackupCommands(CLI::App& app, GlobalOptions& options, int* exitStatus) {
  auto backupsOptions = std::make_shared<BackupsOptions>();
  CLI::App* backups = app.add_subcommand(
      "backups", "List the table backups that write-table keeps, newest first (restore one: write-table FILE --verify)");
  backups
      ->add_option("--backup-dir", backupsOptions->backupDir,
                   "The backup folder (default: BackupDir of the ini file, else the folder 'backups' beside it)")
      ->type_name("D");
  backups->add_option("--serial", backupsOptions->serial, "Only the backups of the unit with this serial number")
      ->type_name("HEX");
  backups->callback([&options, exitStatus, backupsOptions] { *exitStatus = ListBackupsCommand(options, *backupsOptions); });
}

}  // namespace t4700::cli
