#pragma once
// What the core and the front ends ask of the operating system beyond the
// standard library; system_posix.cpp and system_win.cpp answer it.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace t4700::platform {

// The local time of day (localtime_r / localtime_s).
std::tm LocalTime(std::time_t time);

// The running program's file, UTF-8; empty when the system does not say.
std::string ProgramPath();

// The command line's arguments as UTF-8 (Windows hands main the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Whether this user may create files in folder.
bool CanCreateFilesIn(const std::filesystem::path& folder);

// Where a user's own configuration lives ($XDG_CONFIG_HOME or ~/.config; %APPDATA%).
std::optional<std::filesystem::path> UserConfigFolder();

bool StderrIsTerminal();

// The console shows UTF-8 text as such (Windows: code page 65001 for output).
void UseUtf8Console();

// Until StopCatchingInterrupt, the first Ctrl-C (or Ctrl-Break) sets *target
// and notes it on stderr; the next one ends the program as usual.
void CatchInterrupt(std::atomic<bool>* target);
void StopCatchingInterrupt();

}  // namespace t4700::platform
