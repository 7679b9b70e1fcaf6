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

// Where a user's own data lives ($XDG_DATA_HOME when absolute, else
// ~/.local/share; %LOCALAPPDATA%).
std::optional<std::filesystem::path> UserDataFolder();

bool StderrIsTerminal();

// The console shows UTF-8 text as such (Windows: code page 65001 for output).
void UseUtf8Console();

// Until StopEndingOnSignals, SIGINT and SIGTERM (Windows: Ctrl-C, Ctrl-Break,
// the console closed, logoff, shutdown) call beforeEnd, then end the program
// as the signal itself would: POSIX raises it again, so the exit status names
// it; Windows ends with STATUS_CONTROL_C_EXIT, as its own default does.
// beforeEnd runs inside a signal handler: lock-free atomics and
// WriteInHandler only.
using BeforeEnd = void (*)() noexcept;
void EndOnSignals(BeforeEnd beforeEnd);
void StopEndingOnSignals();

// Until StopCatchingInterrupt, the first Ctrl-C (or Ctrl-Break) sets *target
// and notes it on stderr; the next one ends the program as every ending
// signal does (through beforeEnd when EndOnSignals is in force).
void CatchInterrupt(std::atomic<bool>* target);
void StopCatchingInterrupt();

// Writes text to stderr from inside a signal handler; failures are ignored.
void WriteToStderrInHandler(const char* text) noexcept;

}  // namespace t4700::platform
