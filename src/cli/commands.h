#pragma once
// The t4700 command line: each group of commands registers itself here.
#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace t4700::cli {

// Exit statuses shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the operation failed or the unit refused
constexpr int kExitUsage = 2;   // usage error, or a file that cannot be opened, read or written

struct GlobalOptions;  // cli_context.h

// Each Add*Commands adds subcommands to app; a subcommand's callback stores
// its exit status in *exitStatus.
using Registrar = void (*)(CLI::App& app, GlobalOptions& options, int* exitStatus);

void AddCheckCommands(CLI::App& app, GlobalOptions& options, int* exitStatus);     // check-package, check-voice-file
void AddDeviceCommands(CLI::App& app, GlobalOptions& options, int* exitStatus);    // devices, info, calibrate, monitor
void AddTableFileCommands(CLI::App& app, GlobalOptions& options, int* exitStatus); // table show/set/diff
void AddTransferCommands(CLI::App& app, GlobalOptions& options, int* exitStatus);  // read/write tables, reset, factory, datalog
void AddFirmwareCommands(CLI::App& app, GlobalOptions& options, int* exitStatus);  // goto-boot, uploads, voice check/info
void AddBackupCommands(CLI::App& app, GlobalOptions& options, int* exitStatus);    // backups

// Runs the command line; returns the exit status. Used by main and by tests.
int Run(int argc, const char* const* argv);

}  // namespace t4700::cli
