/*
 * Loads and saves the program's ini settings and picks where the ini and DataLog files go.
 * LoadConfig starts from defaults, with DirForFiles as the program folder, and overrides them from
 * the ini when it exists. Each save reads the current file, changes one key and writes the whole
 * file back atomically, so the other keys survive. The path helpers keep a location next to the
 * program when files can be created there, and otherwise use a "t4700" folder in the user's
 * configuration or data area.
 */
#include "ops/config.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "ops/file_io.h"
#include "ops/ini_file.h"
#include "platform/system.h"
#include "platform/utf8_path.h"

namespace t4700 {
namespace {

constexpr char kDirForFilesKey[] = "DirForFiles";
constexpr char kMsgChannelKey[] = "MsgChannel";
constexpr char kMonitoringKey[] = "Monitoring2400";
constexpr char kBackupDirKey[] = "BackupDir";
constexpr char kTraceFileKey[] = "TraceFile";
constexpr std::size_t kMaxIniBytes = 1024 * 1024;

// nullopt: the file does not exist. On a read error *error is set.
std::optional<IniFile> ReadIni(const std::string& iniPath, std::string* error) {
  std::error_code ec;
  // A missing file gives nullopt with *error untouched. When existence cannot be checked, the read
  // runs anyway and its failure sets *error, which must not be null.
  if (!std::filesystem::exists(platform::PathFromUtf8(iniPath), ec) && !ec) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(iniPath, bytes, *error, kMaxIniBytes)) return std::nullopt;
  return IniFile::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string IniPathForProgram(const std::string& programPath) {
  std::filesystem::path path = platform::PathFromUtf8(programPath);
  // For example, ".../t4700.exe" becomes ".../t4700.ini", and a name without an extension gains
  // one.
  path.replace_extension(".ini");
  return platform::PathToUtf8(path);
}

std::string WritableIniPath(const std::string& iniPath) {
  namespace fs = std::filesystem;
  const fs::path path = platform::PathFromUtf8(iniPath);
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // An existing ini is kept even in a folder that cannot take new files, and the user folder is
  // used only for creating one.
  if (fs::exists(path, ec) || platform::CanCreateFilesIn(folder)) return iniPath;
  const std::optional<fs::path> base = platform::UserConfigFolder();
  if (!base) return iniPath;
  const fs::path userFolder = *base / "t4700";
  fs::create_directories(userFolder, ec);
  return platform::PathToUtf8(userFolder / path.filename());
}

std::string DataLogFolder(const std::string& programFolder) {
  namespace fs = std::filesystem;
  // An empty program folder is tested as "." but returned as the empty string.
  const fs::path folder = programFolder.empty() ? fs::path(".") : platform::PathFromUtf8(programFolder);
  if (platform::CanCreateFilesIn(folder)) return programFolder;
  const std::optional<fs::path> base = platform::UserDataFolder();
  if (!base) return programFolder;  // the save then names the folder it could not write
  const fs::path userFolder = *base / "t4700" / "datalog";
  std::error_code ec;
  fs::create_directories(userFolder, ec);  // a failure shows as the first file's error
  return platform::PathToUtf8(userFolder);
}

std::string ProgramFolderOf(const std::string& programPath) {
  return platform::PathToUtf8(platform::PathFromUtf8(programPath).parent_path());
}

AppConfig LoadConfig(const std::string& iniPath, const std::string& programFolder, std::string* error) {
  AppConfig config;
  config.DirForFiles = programFolder;
  std::string readError;
  const std::optional<IniFile> ini = ReadIni(iniPath, &readError);
  // The read error is passed on even though the defaults are still returned.
  if (error != nullptr) *error = readError;
  if (!ini) return config;
  config.DirForFiles = ini->ReadString(kConfigSection, kDirForFilesKey, programFolder);
  // Only the low byte is kept, so 261 becomes 5. A missing key also gives 5.
  config.MsgChannelValue = static_cast<std::uint8_t>(ini->ReadInteger(kConfigSection, kMsgChannelKey, 5) & 0xFF);
  config.MonitoringMenuVisible = ini->ReadInteger(kConfigSection, kMonitoringKey, 0) != 0;
  config.BackupDir = ini->ReadString(kConfigSection, kBackupDirKey, "");
  config.ShowChangesBeforeWrite = ini->ReadInteger(kConfigSection, kShowChangesKey, 1) != 0;
  config.TraceFile = ini->ReadString(kConfigSection, kTraceFileKey, "");
  return config;
}

namespace {

// The ini file as it stands (empty when missing), or nullopt with the read error in *result.
std::optional<IniFile> IniForUpdate(const std::string& iniPath, ConfigSaveResult& result) {
  std::string error;
  std::optional<IniFile> ini = ReadIni(iniPath, &error);
  if (!error.empty()) {
    result.fileError = FileError{iniPath, error};
    return std::nullopt;
  }
  // A missing file becomes an empty IniFile, so the save creates it.
  return ini ? std::move(ini) : std::optional<IniFile>(IniFile());
}

// Saves the updated ini in place; result says whether it was written or why not.
void WriteIniBack(const std::string& iniPath, const IniFile& ini, ConfigSaveResult& result) {
  std::string error;
  if (!WriteFileAtomically(iniPath, std::string_view(ini.Serialize()), error)) {
    result.fileError = FileError{iniPath, error};
    return;
  }
  result.written = true;
}

}  // namespace

ConfigSaveResult SaveConfigValue(const std::string& iniPath, const std::string& key, const std::string& value) {
  ConfigSaveResult result;
  std::optional<IniFile> ini = IniForUpdate(iniPath, result);
  // After a read error the file is left unchanged and written stays false.
  if (!ini) return result;
  ini->WriteString(kConfigSection, key, value);
  WriteIniBack(iniPath, *ini, result);
  return result;
}

ConfigSaveResult SaveDirForFilesIfChanged(const std::string& iniPath, const std::string& programFolder,
                                          const std::string& dirForFiles) {
  ConfigSaveResult result;
  std::optional<IniFile> ini = IniForUpdate(iniPath, result);
  if (!ini) return result;
  // The comparison uses the value LoadConfig would see, with the program folder as the default.
  // Choosing the program folder while the key is absent therefore writes nothing, and written
  // stays false with no file error.
  if (ini->ReadString(kConfigSection, kDirForFilesKey, programFolder) == dirForFiles) return result;
  ini->WriteString(kConfigSection, kDirForFilesKey, dirForFiles);
  WriteIniBack(iniPath, *ini, result);
  return result;
}

}  // namespace t4700
