#pragma once
// The installer's safety net around table writes: before a write, the table
// as the unit last delivered it is kept as a file; after an accepted write,
// the table can be read back and compared byte for byte.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ops/operations.h"

namespace t4700 {

// "backups" beside the ini file, or `configured` when the configuration names
// a folder (a relative one is taken from the ini file's folder).
std::string BackupFolderFor(const std::string& iniPath, const std::string& configured);

// Turns backups on for a session: into BackupFolderFor(iniPath, configured),
// and, when nothing is configured, into UserBackupFolder() should the folder
// beside the ini file refuse the file.
void ConfigureBackups(TableWriteSafety& safety, const std::string& iniPath, const std::string& configured);

// The user's own place for backups: t4700/backups in platform::UserDataFolder()
// ($XDG_DATA_HOME or ~/.local/share; %LOCALAPPDATA% on Windows); empty when
// there is none.
std::string UserBackupFolder();

// "SN0000ABCD_20261212_153005_TProg.nld", "SN0000ABCD_20261212_153005_TProg2.bin"
// (local time); "SNunknown_..." when the unit never told its serial number.
std::string BackupFileName(std::optional<std::uint32_t> serial, TableKind table,
                           std::chrono::system_clock::time_point time);

// The table read has just passed its CRC check and has the table's length:
// keep it, with the serial number of the unit connected now.
void RememberDeliveredTable(Session& session, TableKind table, std::span<const std::uint8_t> bytes);

// Called at the start of a write. When backups are on, writes the table as
// this unit last delivered it into the backup folder under a name no other
// file has (a second backup of the same second gets "_2", and so on) and logs
// where; when there is nothing to keep, or the file cannot be written, logs
// that instead. The caller decides whether the write goes on.
BackupOutcome BackupBeforeTableWrite(Session& session, TableKind table);

// The table as the unit connected now delivered it in this run; nullopt when
// it was not read, or was read from another unit.
std::optional<std::span<const std::uint8_t>> UnitTableOf(const Session& session, TableKind table);

// Reads the table from the unit only so that a backup can be made of it (the
// command line writes in a fresh run, with nothing read before). The table
// buffer, the record and the editor stay as they were. kOpOk on a good read.
int ReadTableForBackup(Session& session, TableKind table);

// After an accepted write: reads the table back (no editor is shown) and
// compares it with `written`, ending with a verdict line. kOpOk only when the
// two are equal. The buffer and the record keep the written table.
int VerifyWrittenTable(Session& session, TableKind table, std::span<const std::uint8_t> written);

}  // namespace t4700
