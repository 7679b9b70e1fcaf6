#pragma once
// The backups kept before table writes: found by their names, listed newest
// first, and written back to the unit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/operations.h"

namespace t4700 {

struct BackupFile {
  std::string path;
  std::string fileName;
  std::optional<std::uint32_t> serial;  // nullopt: the unit never told it ("SNunknown")
  TableKind table = TableKind::TProg;
  std::string date;  // "2026-12-12"
  std::string time;  // "15:30:05"
  int copy = 1;      // 2, 3, ...: later backups of the same second
};

// A backup's name as BackupFileName makes it, with an optional "_N" before
// the extension; nullopt for any other name.
std::optional<BackupFile> ParseBackupName(const std::string& fileName);

// The folders a session's backups go to: the backup folder, then the fallback.
std::vector<std::string> BackupFolders(const TableWriteSafety& safety);

// Every backup in the folders, newest first. A folder that does not exist
// holds none; one that cannot be read sets *error and is skipped.
std::vector<BackupFile> ListBackups(const std::vector<std::string>& folders, std::string* error);

// Those of the unit with this serial number (nullopt: "SNunknown").
std::vector<BackupFile> BackupsOfUnit(const std::vector<BackupFile>& backups, std::optional<std::uint32_t> serial);

// The serial number of the unit connected now, when it told it.
std::optional<std::uint32_t> ConnectedUnitSerial(const Session& session);

// Writes the backup back to the unit (RestoreTable: reviewed, backed up, read
// back). A file that cannot be read is a file error; one of the wrong size a
// log line and kOpFailed, with nothing sent.
OpResult RestoreBackup(Session& session, const BackupFile& backup);

}  // namespace t4700
