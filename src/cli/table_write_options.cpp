#include "cli/table_write_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "ops/table_backup.h"
#include "ops/write_review.h"
#include "platform/utf8_path.h"

namespace t4700::cli {

void AddTableWriteOptions(CLI::App& command, TableWriteOptions& options) {
  command
      .add_option("--backup-dir", options.backupDir,
                  "Keep the unit's table, as read before the write, in D (default: BackupDir of the ini file, "
                  "else the folder 'backups' beside it)")
      ->type_name("D");
  command.add_flag("--no-backup", options.noBackup, "Write without reading and keeping the unit's table first");
  command.add_flag("--verify", options.verify,
                   "Read the table back after the write and compare it byte for byte; exit 1 when it differs");
  command.add_flag("--dry-run", options.dryRun,
                   "Read the unit's table and list what the write would change on it; write nothing");
}

std::string ConfiguredBackupDir(const AppConfig& config, const std::string& backupDirOption) {
  if (backupDirOption.empty()) return config.BackupDir;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(backupDirOption), ec);
  return ec ? backupDirOption : platform::PathToUtf8(absolute);
}

bool PrepareTableWrite(CommandContext& context, const GlobalOptions& options, const TableWriteOptions& write,
                       TableKind table, const std::string& command) {
  Session& session = context.session;
  session.WriteSafety.VerifyAfterWrite = write.verify;
  if (!write.noBackup && !write.dryRun) {
    ConfigureBackups(session.WriteSafety, ConfigPath(options), ConfiguredBackupDir(context.config, write.backupDir));
  }
  const bool backups = !session.WriteSafety.BackupFolder.empty();
  Host& host = session.host;
  session.WriteSafety.ReviewBeforeWrite = [&host, &context, command](const TableWriteReview& review) {
    for (const std::string& line : ReviewLines(review)) host.Log(line);
    if (!review.backup.attempted || review.backup.Made()) return ReviewAnswer::Write;
    context.host.Finish();
    std::cerr << "t4700: " << command << ": nothing written, as no backup of the unit's table could be made ("
              << review.backup.reason << "); --no-backup writes without one\n";
    return ReviewAnswer::Cancel;
  };
  if (!backups && !write.dryRun) return true;
  if (ReadTableForBackup(session, table) == kOpOk) return true;
  context.host.Finish();
  std::cerr << "t4700: " << command << ": nothing written, as the unit's table could not be read"
            << (write.dryRun ? " to compare with" : " for its backup; --no-backup writes without one") << '\n';
  return false;
}

void PrintTableReview(CommandContext& context, TableKind table) {
  Session& session = context.session;
  const std::span<const std::uint8_t> record =
      table == TableKind::TProg ? std::span<const std::uint8_t>(session.TProg.bytes) : session.TProg2.bytes;
  for (const std::string& line : ReviewLines(ReviewTableWrite(session, table, record))) session.host.Log(line);
  session.host.Log("Пробный прогон: в устройство ничего не записано.");
}

}  // namespace t4700::cli
