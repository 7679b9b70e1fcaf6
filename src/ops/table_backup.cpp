#include "ops/table_backup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ops/file_io.h"
#include "platform/system.h"
#include "platform/utf8_path.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;

constexpr char kBackupLine[] = "Резервная копия таблицы: ";
constexpr char kNoBackupLine[] = "Резервная копия таблицы не сделана: ";
constexpr char kVerifyLine[] = "Проверка записи: ";
// Backups of one unit and table within one second, before the names run out.
constexpr int kMaxBackupCopies = 100000;

std::optional<DeliveredTable>& DeliveredOf(Session& session, TableKind table) {
  return table == TableKind::TProg ? session.WriteSafety.DeliveredTProg : session.WriteSafety.DeliveredTProg2;
}

ByteArray& BufferOf(Session& session, TableKind table) {
  return table == TableKind::TProg ? session.TProgBuf : session.TProg2Buf;
}

std::span<std::uint8_t> RecordOf(Session& session, TableKind table) {
  if (table == TableKind::TProg) return session.TProg.bytes;
  return session.TProg2.bytes;
}

TableEditor*& EditorOf(Session& session, TableKind table) {
  return table == TableKind::TProg ? session.TProgEditor : session.TProg2Editor;
}

std::optional<std::uint32_t> ConnectedSerial(const Session& session) {
  const LinkState& state = session.link.State();
  if (!state.UnitSerialKnown) return std::nullopt;
  return state.UnitSerial.load();
}

// Writes bytes as folder/name, or name_2, name_3, ... when that name is
// taken: an earlier backup is never overwritten. On success *path is the file.
bool WriteBackupFile(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                     std::string* path, std::string* error) {
  std::error_code ec;
  const fs::path base = platform::PathFromUtf8(folder) / platform::PathFromUtf8(name);
  fs::create_directories(base.parent_path(), ec);
  if (ec) {
    *error = "cannot create folder " + folder + ": " + ec.message();
    return false;
  }
  for (int copy = 1; copy <= kMaxBackupCopies; ++copy) {
    const std::string numbered =
        platform::PathToUtf8(base.stem()) + "_" + std::to_string(copy) + platform::PathToUtf8(base.extension());
    const fs::path target = copy == 1 ? base : base.parent_path() / platform::PathFromUtf8(numbered);
    bool exists = false;
    if (WriteNewFile(target, bytes, &exists, error)) {
      *path = platform::PathToUtf8(target);
      return true;
    }
    if (!exists) return false;
  }
  *error = "cannot write " + platform::PathToUtf8(base) + ": " + std::to_string(kMaxBackupCopies) +
           " backups of this second exist";
  return false;
}

// Reads the table with the editor out of the way, then puts the table
// buffer and the record back as they were; gives what the unit delivered.
struct ReadAside {
  int status = kOpFailed;
  ByteArray bytes;
};

ReadAside ReadTableAside(Session& session, TableKind table) {
  struct Restore {
    Session& session;
    TableKind table;
    ByteArray buffer;
    ByteArray record;
    TableEditor* editor;
    ~Restore() {
      BufferOf(session, table) = buffer;
      std::copy(record.begin(), record.end(), RecordOf(session, table).begin());
      EditorOf(session, table) = editor;
    }
  };
  const std::span<std::uint8_t> record = RecordOf(session, table);
  Restore restore{session, table, BufferOf(session, table), ByteArray(record.begin(), record.end()),
                  EditorOf(session, table)};
  EditorOf(session, table) = nullptr;
  ReadAside result;
  result.status = ReadTable(session, table);
  result.bytes = BufferOf(session, table);
  return result;
}

}  // namespace

std::string BackupFolderFor(const std::string& iniPath, const std::string& configured) {
  const fs::path iniFolder = platform::PathFromUtf8(iniPath).parent_path();
  if (configured.empty()) return platform::PathToUtf8(iniFolder / "backups");
  const fs::path folder = platform::PathFromUtf8(configured);
  return folder.is_absolute() ? configured : platform::PathToUtf8(iniFolder / folder);
}

void ConfigureBackups(TableWriteSafety& safety, const std::string& iniPath, const std::string& configured) {
  safety.BackupFolder = BackupFolderFor(iniPath, configured);
  safety.FallbackBackupFolder = configured.empty() ? UserBackupFolder() : std::string();
}

std::string UserBackupFolder() {
  const std::optional<fs::path> base = platform::UserDataFolder();
  return base ? platform::PathToUtf8(*base / "t4700" / "backups") : std::string();
}

std::string BackupFileName(std::optional<std::uint32_t> serial, TableKind table,
                           std::chrono::system_clock::time_point time) {
  char serialText[16] = "SNunknown";
  if (serial) std::snprintf(serialText, sizeof serialText, "SN%08X", *serial);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const std::tm local = platform::LocalTime(seconds);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  const char* suffix = table == TableKind::TProg ? "_TProg.nld" : "_TProg2.bin";
  return std::string(serialText) + "_" + stamp + suffix;
}

void RememberDeliveredTable(Session& session, TableKind table, std::span<const std::uint8_t> bytes) {
  DeliveredOf(session, table) = DeliveredTable{ConnectedSerial(session), ByteArray(bytes.begin(), bytes.end())};
}

BackupOutcome BackupBeforeTableWrite(Session& session, TableKind table) {
  const TableWriteSafety& safety = session.WriteSafety;
  BackupOutcome outcome;
  if (safety.BackupFolder.empty()) return outcome;
  outcome.attempted = true;
  Host& host = session.host;
  const std::optional<std::uint32_t> serial = ConnectedSerial(session);
  const std::optional<DeliveredTable>& delivered = DeliveredOf(session, table);
  // A table read from another unit is no backup of this one.
  if (!delivered || delivered->serial != serial) {
    outcome.reason = "таблица не читалась из этого устройства.";
    host.Log(kNoBackupLine + outcome.reason);
    return outcome;
  }
  const std::string name = BackupFileName(serial, table, host.Now());
  std::vector<std::string> folders{safety.BackupFolder};
  if (!safety.FallbackBackupFolder.empty() && safety.FallbackBackupFolder != safety.BackupFolder) {
    folders.push_back(safety.FallbackBackupFolder);
  }
  for (const std::string& folder : folders) {
    std::string error;
    if (WriteBackupFile(folder, name, delivered->bytes, &outcome.path, &error)) {
      host.Log(kBackupLine + outcome.path);
      return outcome;
    }
    if (outcome.reason.empty()) outcome.reason = error;
  }
  host.Log(kNoBackupLine + outcome.reason);
  return outcome;
}

std::optional<std::span<const std::uint8_t>> UnitTableOf(const Session& session, TableKind table) {
  const std::optional<DeliveredTable>& delivered =
      table == TableKind::TProg ? session.WriteSafety.DeliveredTProg : session.WriteSafety.DeliveredTProg2;
  if (!delivered || delivered->serial != ConnectedSerial(session)) return std::nullopt;
  return std::span<const std::uint8_t>(delivered->bytes);
}

int ReadTableForBackup(Session& session, TableKind table) { return ReadTableAside(session, table).status; }

int VerifyWrittenTable(Session& session, TableKind table, std::span<const std::uint8_t> written) {
  const ByteArray expected(written.begin(), written.end());  // `written` may be the buffer the read reuses
  const ReadAside readBack = ReadTableAside(session, table);
  Host& host = session.host;
  if (readBack.status != kOpOk) {
    host.Log(std::string(kVerifyLine) + "ОШИБКА! Таблица не прочитана, запись не подтверждена.");
    return kOpFailed;
  }
  const std::size_t common = std::min(expected.size(), readBack.bytes.size());
  std::size_t differing = std::max(expected.size(), readBack.bytes.size()) - common;
  std::size_t first = common;
  for (std::size_t i = common; i-- > 0;) {
    if (readBack.bytes[i] == expected[i]) continue;
    ++differing;
    first = i;
  }
  if (differing == 0) {
    host.Log(std::string(kVerifyLine) + "ОК, таблица в устройстве совпадает с записанной.");
    return kOpOk;
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "ОШИБКА! Таблица в устройстве отличается от записанной (различий: %zu байт, первое по смещению %zu).", differing,
                first);
  host.Log(kVerifyLine + std::string(line));
  return kOpFailed;
}

}  // namespace t4700
