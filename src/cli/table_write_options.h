#pragma once
// Options of write-table and write-table2 that guard the write: the backup
// of the unit's table before it, and the read-back check after it.
#include <string>

#include "cli/cli_context.h"
#include "ops/operations.h"

namespace CLI {
class App;
}

namespace t4700::cli {

struct TableWriteOptions {
  std::string backupDir;  // --backup-dir D; empty: BackupDir of the ini file, else "backups" beside it
  bool noBackup = false;  // --no-backup
  bool verify = false;    // --verify
  bool dryRun = false;    // --dry-run
};

void AddTableWriteOptions(CLI::App& command, TableWriteOptions& options);

// --backup-dir made absolute, else BackupDir of the configuration ("" = the default folder).
std::string ConfiguredBackupDir(const AppConfig& config, const std::string& backupDirOption);

// Call once connected, before the write: turns backups on (unless --no-backup)
// and reads the unit's table for them and for the list of changes, as a
// fresh run has read nothing yet; with --verify the write is read back and
// compared. The write then prints the list and starts only with its backup.
// false, with a line on stderr, when the unit's table could not be read for
// a backup (or for a dry run): nothing may be written.
bool PrepareTableWrite(CommandContext& context, const GlobalOptions& options, const TableWriteOptions& write,
                       TableKind table, const std::string& command);

// --dry-run: prints what writing the loaded table would change; sends nothing.
void PrintTableReview(CommandContext& context, TableKind table);

}  // namespace t4700::cli
