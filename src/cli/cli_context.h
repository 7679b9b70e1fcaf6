#pragma once
// Options every command shares, and the session they build.
#include <atomic>
#include <memory>
#include <string>

#include "cli/console_host.h"
#include "ops/config.h"
#include "ops/session.h"

namespace CLI {
class App;
}
namespace t4700::sim {
class SimWorld;
}

namespace t4700::cli {

struct GlobalOptions {
  std::string simulate;       // --simulate[=KNOBS]: "" = real hardware; otherwise the simulator knobs
  bool useSimulator = false;
  bool radio = false;         // --radio: connect through the USBQRT-3 modem
  std::string iniFile;        // --ini FILE
  std::string simStateDir;    // --sim-state DIR
  std::string logFile;        // --log-file F
  std::string traceFile;      // --trace FILE: record every report
  std::string replayFile;     // --replay FILE: answer from a recorded trace instead of a device
  // Set when a replay stopped at a report the trace does not hold: the command fails.
  std::shared_ptr<std::atomic<bool>> replayStopped = std::make_shared<std::atomic<bool>>(false);
  // Set by Run: a file written beside the command (the log file, the
  // simulator's state) failed, which turns an exit status of 0 into 2.
  bool* sideFileFailed = nullptr;
};

// Adds the shared options to the top-level command; they may also follow a
// subcommand. The simulator's knobs are listed in --help.
void AddGlobalOptions(CLI::App& app, GlobalOptions& options);

// The HID backend the options ask for: the simulator with its knobs, a
// recorded trace, or the machine's HID devices, with the trace layer on top
// when asked. nullptr with *error when the knobs do not parse, a trace file
// cannot be read or created, or the --sim-state folder cannot be made.
// *world (when given) receives the simulator's world.
std::unique_ptr<HidBackend> CreateBackend(const GlobalOptions& options, std::string* error,
                                          std::shared_ptr<sim::SimWorld>* world = nullptr);

// --ini, or the window's configuration beside the program ("t4700-tool.ini"),
// so both front ends share it.
std::string ConfigPath(const GlobalOptions& options);
std::string ProgramFolder();

// What one device command works with: the console host and a session whose
// DirForFiles and MsgChannelValue come from the configuration. With a log
// file the session logs through it (and it on to the console).
struct CommandContext {
  // logFile "" = none; when it cannot be opened, logFileError says why.
  CommandContext(std::unique_ptr<HidBackend> backend, const AppConfig& appConfig, const std::string& logFile = "",
                 bool* sideFileFailedFlag = nullptr);
  ~CommandContext();
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  ConsoleHost host;
  AppConfig config;
  std::string logFileError;
  std::unique_ptr<Host> logFileHost;
  Session session;
  // With --sim-state: the unit's state that must have been saved by the end.
  std::shared_ptr<sim::SimWorld> simWorld;
  std::string simStateDir;
  bool* sideFileFailed = nullptr;  // GlobalOptions::sideFileFailed
};

// Builds the context, or prints why it cannot on stderr and returns nullptr
// (the command then ends with kExitUsage): knobs that do not parse, a
// --sim-state folder that cannot be made, an ini file or a log file that
// cannot be read or opened.
std::unique_ptr<CommandContext> MakeCommandContext(const GlobalOptions& options);

// Connects as the menu does: over USB, or through the modem with --radio.
// true when the unit answered in configuration or boot mode.
bool ConnectForCommand(Session& session, const GlobalOptions& options);

// The mode a command needs the unit in (the menu offers it only then).
enum class UnitMode { Any, Config, Boot };

// ConnectForCommand, then checks the mode; when the unit did not answer or runs
// in the other mode, says so on stderr for `command` and returns false.
bool ConnectInMode(Session& session, const GlobalOptions& options, UnitMode needed, const std::string& command);

// Ends a command's radio link so the unit listens for pairing again; a USB
// link needs nothing. Call before the context goes.
void EndCommand(Session& session);

// The exit status of a device operation's result (0 = kExitOk, else kExitFailed).
int ExitStatusOf(int operationResult);

}  // namespace t4700::cli
