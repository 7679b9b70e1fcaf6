#pragma once
// The configuration beside the program: section PARAM of "<program>.ini".
#include <cstdint>
#include <optional>
#include <string>

#include "ops/operations.h"

namespace t4700 {

inline constexpr char kConfigSection[] = "PARAM";

struct AppConfig {
  std::string DirForFiles;             // start folder of the open dialogs
  std::uint8_t MsgChannelValue = 5;    // monitoring channel: the low byte of MsgChannel
  bool MonitoringMenuVisible = false;  // Monitoring2400 not 0
  std::string BackupDir;               // BackupDir: folder of table backups; empty: "backups" beside the ini file
  bool ShowChangesBeforeWrite = true;  // ShowChangesBeforeWrite not 0: the window reviews each table write
  std::string TraceFile;               // TraceFile: record the exchange with the devices there; empty: off
};

// The program file's path with its extension replaced by ".ini" (added when it has none).
std::string IniPathForProgram(const std::string& programPath);
// Where the configuration lives: iniPath itself when the file exists or its
// folder may be written; otherwise (a program installed in a read-only folder)
// the same file name in $XDG_CONFIG_HOME/t4700 or ~/.config/t4700, created on demand.
std::string WritableIniPath(const std::string& iniPath);
// Where DataLog files go: programFolder when it may be written; otherwise
// (a program installed in a read-only folder) t4700/datalog in the user's data
// folder ($XDG_DATA_HOME or ~/.local/share; %LOCALAPPDATA% on Windows), created
// on demand. The window and the command line both ask here.
std::string DataLogFolder(const std::string& programFolder);
// The folder holding the program file, without a trailing separator.
std::string ProgramFolderOf(const std::string& programPath);

// A missing or unreadable file gives the defaults; DirForFiles defaults to
// programFolder. A file that exists but cannot be read (not a regular file,
// over the size limit, no permission) sets *error to one line naming it and
// the reason, for the caller to tell the user.
AppConfig LoadConfig(const std::string& iniPath, const std::string& programFolder, std::string* error = nullptr);

// Writes DirForFiles back when it differs from what the file holds (or from
// its default when the file lacks it), changing that key alone and replacing
// the file whole. Nothing is touched when the value is the same. A file that
// exists but cannot be read is left alone and reported, as is a failed write.
struct ConfigSaveResult {
  bool written = false;
  std::optional<FileError> fileError;
};
// Sets one key of section PARAM to value, the rest of the file as it was.
ConfigSaveResult SaveConfigValue(const std::string& iniPath, const std::string& key, const std::string& value);

inline constexpr char kShowChangesKey[] = "ShowChangesBeforeWrite";

ConfigSaveResult SaveDirForFilesIfChanged(const std::string& iniPath, const std::string& programFolder,
                                          const std::string& dirForFiles);

}  // namespace t4700
