/*
 * Finds table backups by their file names and writes a chosen one back. BackupFolders gives the
 * folders and ListBackups scans each for regular files whose names ParseBackupName accepts,
 * keeping each file's path, then sorts them newest first. BackupsOfUnit narrows the list to one
 * serial, such as ConnectedUnitSerial's. RestoreBackup reads the file, checks that its size
 * matches its table and only then hands the bytes to RestoreTable.
 */
#include "ops/backup_list.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "ops/file_io.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;

// True only for exactly count decimal digits, so "2026121" with count 8 is false.
bool Digits(std::string_view text, std::size_t count) {
  return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t TableSize(TableKind table) {
  return table == TableKind::TProg ? StructProgrammTableType::kSize : StructProgrammTable2Type::kSize;
}

}  // namespace

std::optional<BackupFile> ParseBackupName(const std::string& fileName) {
  // SN<8 hex digits or "unknown">_YYYYMMDD_hhmmss_TProg[_N].nld | _TProg2[_N].bin
  std::string_view rest(fileName);
  BackupFile backup;
  backup.fileName = fileName;
  if (rest.substr(0, 2) != "SN") return std::nullopt;
  rest.remove_prefix(2);
  const std::size_t serialEnd = rest.find('_');
  const std::string_view serial = rest.substr(0, serialEnd);
  if (serial != "unknown") {
    std::uint32_t value = 0;
    // Base 16 accepts either letter case, and the serial must be exactly 8 digits, all consumed.
    // For example, "SN0012ABCD_20261212_153005_TProg2_3.bin" gives serial 0x0012ABCD, date
    // "2026-12-12", time "15:30:05", TProg2 and copy 3.
    const auto [end, error] = std::from_chars(serial.data(), serial.data() + serial.size(), value, 16);
    if (serial.size() != 8 || error != std::errc{} || end != serial.data() + serial.size()) return std::nullopt;
    backup.serial = value;
  }
  if (serialEnd == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(serialEnd + 1);
  if (rest.size() < 16 || !Digits(rest.substr(0, 8), 8) || rest[8] != '_' || !Digits(rest.substr(9, 6), 6) ||
      rest[15] != '_') {
    return std::nullopt;
  }
  backup.date = std::string(rest.substr(0, 4)) + "-" + std::string(rest.substr(4, 2)) + "-" + std::string(rest.substr(6, 2));
  backup.time = std::string(rest.substr(9, 2)) + ":" + std::string(rest.substr(11, 2)) + ":" + std::string(rest.substr(13, 2));
  rest.remove_prefix(16);
  std::string_view extension;
  // TProg2 is tested first because "TProg" is also its prefix.
  if (rest.substr(0, 6) == "TProg2") {
    backup.table = TableKind::TProg2;
    rest.remove_prefix(6);
    extension = ".bin";
  } else if (rest.substr(0, 5) == "TProg") {
    rest.remove_prefix(5);
    extension = ".nld";
  } else {
    return std::nullopt;
  }
  if (rest.size() < extension.size() || rest.substr(rest.size() - extension.size()) != extension) return std::nullopt;
  rest.remove_suffix(extension.size());
  if (!rest.empty()) {
    // The suffix is '_' followed by 1 to 6 digits, which keeps the value within int. A bare "_"
    // passes Digits on an empty string but leaves copy at 1, and "_1" also fails the check below,
    // so copy 1 is only the unsuffixed name.
    if (rest[0] != '_' || rest.size() > 7 || !Digits(rest.substr(1), rest.size() - 1)) return std::nullopt;
    std::from_chars(rest.data() + 1, rest.data() + rest.size(), backup.copy);
    if (backup.copy < 2) return std::nullopt;
  }
  return backup;
}

std::vector<std::string> BackupFolders(const TableWriteSafety& safety) {
  std::vector<std::string> folders;
  if (!safety.BackupFolder.empty()) folders.push_back(safety.BackupFolder);
  // The fallback is added only when it differs as a string, so the same folder is never scanned
  // twice.
  if (!safety.FallbackBackupFolder.empty() && safety.FallbackBackupFolder != safety.BackupFolder) {
    folders.push_back(safety.FallbackBackupFolder);
  }
  return folders;
}

std::vector<BackupFile> ListBackups(const std::vector<std::string>& folders, std::string* error) {
  std::vector<BackupFile> backups;
  for (const std::string& folder : folders) {
    std::error_code ec;
    // exists also returns false when it cannot tell, and that folder is skipped without an error.
    if (!fs::exists(folder, ec)) continue;
    fs::directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
      if (!entries->is_regular_file(ec)) continue;
      std::optional<BackupFile> backup = ParseBackupName(entries->path().filename().string());
      if (!backup) continue;
      backup->path = entries->path().string();
      backups.push_back(std::move(*backup));
    }
    // A listing error stops only this folder and keeps what was already found. Only the first
    // error is kept, and error must not be null.
    if (ec && error->empty()) *error = "cannot list " + folder + ": " + ec.message();
  }
  // Descending order works because the fixed-width "YYYY-MM-DD" and "hh:mm:ss" strings sort in
  // time order. Within one second, copy 3 comes before copy 2, and the file name breaks any tie
  // left.
  std::sort(backups.begin(), backups.end(), [](const BackupFile& a, const BackupFile& b) {
    return std::tie(a.date, a.time, a.copy, a.fileName) > std::tie(b.date, b.time, b.copy, b.fileName);
  });
  return backups;
}

std::vector<BackupFile> BackupsOfUnit(const std::vector<BackupFile>& backups, std::optional<std::uint32_t> serial) {
  std::vector<BackupFile> out;
  // Optional equality: nullopt matches only the "SNunknown" backups, and a serial never matches
  // them.
  std::copy_if(backups.begin(), backups.end(), std::back_inserter(out),
               [serial](const BackupFile& backup) { return backup.serial == serial; });
  return out;
}

std::optional<std::uint32_t> ConnectedUnitSerial(const Session& session) {
  const LinkState& state = session.link.State();
  if (!state.UnitSerialKnown) return std::nullopt;
  return state.UnitSerial.load();
}

OpResult RestoreBackup(Session& session, const BackupFile& backup) {
  OpResult result;
  const std::size_t size = TableSize(backup.table);
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(backup.path, bytes, error, size + 1)) {
    result.fileError = FileError{backup.path, error};
    return result;
  }
  Host& host = session.host;
  // On a wrong size nothing goes to the unit, and no file error is set.
  if (bytes.size() != size) {
    host.Log("Файл " + backup.path + " не годится для восстановления: в нём " + std::to_string(bytes.size()) +
             " байт, а в таблице " + std::to_string(size) + ".");
    result.status = kOpFailed;
    return result;
  }
  host.Log("Восстановление таблицы из резервной копии " + backup.path);
  result.status = RestoreTable(session, backup.table, bytes);
  return result;
}

}  // namespace t4700
