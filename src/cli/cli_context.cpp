/*
 * Builds what each device command runs on. AddGlobalOptions registers the shared options.
 * CreateBackend picks a backend: a replayed trace, the simulator or the system's HID devices,
 * optionally wrapped to record a trace. ConfigPath and ProgramFolder find the configuration file,
 * and CommandContext joins a console host, an optional log file and a session. MakeCommandContext
 * works in a fixed order: first the backend, then the configuration, then the context; at the
 * first failure it prints the reason and returns nullptr. Commands then connect with
 * ConnectForCommand or ConnectInMode and call EndCommand before the context is destroyed. The
 * context's destructor closes open console lines and reports any simulator state that could not be
 * kept.
 */
#include "cli/cli_context.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli/log_file_host.h"
#include "link/connection.h"
#include "link/replay_backend.h"
#include "link/system_hid_backend.h"
#include "link/trace_backend.h"
#include "platform/system.h"
#include "ops/config.h"
#include "sim/sim_backend.h"
#include "sim/sim_world.h"
#include "platform/utf8_path.h"

namespace t4700::cli {

void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
  // With fallthrough, a subcommand passes options it does not know up to this app, so the shared
  // options may also follow the subcommand's name.
  app.fallthrough();
  // expected(0, 1) lets the option stand alone or take a value: "--simulate" sets useSimulator
  // with empty knobs, and "--simulate=boot,seed=7" also stores "boot,seed=7".
  app.add_option_function<std::string>(
         "--simulate",
         [&options](const std::string& knobs) {
           options.useSimulator = true;
           options.simulate = knobs;
         },
         "Run against the built-in simulated unit and USBQRT-3 modem; KNOBS is a comma-separated list "
         "(see below), e.g. --simulate=boot,seed=7")
      ->expected(0, 1)
      ->type_name("[=KNOBS]");
  app.add_flag("--radio", options.radio, "Connect through the USBQRT-3 radio modem instead of USB");
  app.add_option("--ini", options.iniFile,
                 "Configuration file (default: t4700-tool.ini beside the program, shared with the window)")
      ->type_name("FILE");
  app.add_option("--sim-state", options.simStateDir,
                 "Keep the simulated unit's memory (tables, DataLog, flash, voice image) in DIR between runs")
      ->type_name("DIR");
  app.add_option("--log-file", options.logFile, "Also append every log line, time-stamped, to F")->type_name("F");
  app.add_option("--trace", options.traceFile,
                 "Record every report to and from the devices in FILE (it holds the unit's settings: "
                 "created for you alone)")
      ->type_name("FILE");
  app.add_option("--replay", options.replayFile,
                 "Answer from a trace recorded with --trace instead of a device; a report other than "
                 "the recorded one stops the command (exit 1)")
      ->type_name("FILE");
  app.footer("Simulator knobs (--simulate=KNOB,KNOB=VALUE,...):\n" + sim::SimOptionsHelp() +
             "\nExit status: 0 done, 1 the operation failed or the unit refused, 2 usage or file error.");
}

namespace {

std::unique_ptr<HidBackend> CreateDeviceBackend(const GlobalOptions& options, std::string* error,
                                                std::shared_ptr<sim::SimWorld>* world) {
  // A replay file takes precedence over --simulate and the hardware; with one, neither of the
  // other options is looked at for the backend.
  if (!options.replayFile.empty()) {
    std::unique_ptr<ReplayBackend> replay = ReplayBackend::Load(options.replayFile, error);
    if (!replay) return nullptr;
    // The lambda holds its own copy of the shared_ptr, so the flag lives as long as the replay
    // backend does; std::endl flushes so the line shows at once.
    replay->SetOnStop([stopped = options.replayStopped](const std::string& line) {
      stopped->store(true);
      std::cerr << "t4700: " << line << std::endl;
    });
    return replay;
  }
  if (!options.useSimulator) return CreateSystemHidBackend();
  std::unique_ptr<sim::SimOptions> simOptions = sim::ParseSimOptions(options.simulate, error);
  if (!simOptions) return nullptr;
  if (!options.simStateDir.empty()) {
    // Said now, before the simulated unit takes anything it could not keep.
    std::error_code ec;
    const std::filesystem::path stateDir = platform::PathFromUtf8(options.simStateDir);
    // create_directories may report no error when the path already exists, even as a plain file;
    // the is_directory check then makes that case fail as not_a_directory.
    std::filesystem::create_directories(stateDir, ec);
    if (!ec && !std::filesystem::is_directory(stateDir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
      *error = "--sim-state " + options.simStateDir + ": the simulated unit's state cannot be kept there: " +
               ec.message();
      return nullptr;
    }
  }
  auto backend = sim::MakeSimBackend(*simOptions, options.simStateDir);
  // The world is shared with the backend; MakeCommandContext keeps it only with --sim-state so the
  // destructor can ask for its state error.
  if (world != nullptr) *world = backend->SharedWorld();
  return backend;
}

}  // namespace

std::unique_ptr<HidBackend> CreateBackend(const GlobalOptions& options, std::string* error,
                                          std::shared_ptr<sim::SimWorld>* world) {
  std::unique_ptr<HidBackend> backend = CreateDeviceBackend(options, error, world);
  // Without --trace the device backend is returned unwrapped; a nullptr from CreateDeviceBackend
  // passes through with *error already set.
  if (!backend || options.traceFile.empty()) return backend;
  // Names the backend in the trace header, in the same order of precedence as CreateDeviceBackend:
  // replay, then simulator, then hid.
  const char* kind = !options.replayFile.empty() ? "replay" : options.useSimulator ? "simulator" : "hid";
  const std::string header =
      TraceHeaderLine(std::string("t4700 ") + T4700_VERSION, options.radio ? "radio" : "usb", kind);
  std::shared_ptr<TraceRecorder> recorder = TraceRecorder::Create(options.traceFile, header, error);
  // When the trace file cannot be created, the device backend just built is dropped and the
  // command gets nullptr with *error.
  if (!recorder) return nullptr;
  auto traceSwitch = std::make_shared<TraceSwitch>();
  traceSwitch->Start(std::move(recorder));
  // The switch is started with its recorder before the TraceBackend exists, so it is already set
  // when the first report passes through.
  return std::make_unique<TraceBackend>(std::move(backend), std::move(traceSwitch));
}

// The folder holding the executable; when ProgramPath gives an empty string, the current directory
// is used instead. With the error_code overload, a failure there gives an empty path and does not
// throw.
std::string ProgramFolder() {
  const std::string self = platform::ProgramPath();
  if (!self.empty()) return platform::PathToUtf8(platform::PathFromUtf8(self).parent_path());
  std::error_code ec;
  return platform::PathToUtf8(std::filesystem::current_path(ec));
}

std::string ConfigPath(const GlobalOptions& options) {
  if (!options.iniFile.empty()) return options.iniFile;
  // Without --ini, the path beside the program is passed through WritableIniPath, and its result
  // is the path used.
  return WritableIniPath(platform::PathToUtf8(platform::PathFromUtf8(ProgramFolder()) / "t4700-tool.ini"));
}

namespace {

// With no log file, no wrapping host is made, and the session logs straight to the console host.
std::unique_ptr<Host> OpenLogFile(Host& inner, const std::string& path, std::string* error, bool* failed) {
  if (path.empty()) return nullptr;
  return LogFileHost::Open(inner, path, error, failed);
}

}  // namespace

// Members are built in the header's declaration order: host, config, logFileError, logFileHost,
// session. So host and logFileError already exist when OpenLogFile uses them, and logFileHost
// exists before the session picks its host.
CommandContext::CommandContext(std::unique_ptr<HidBackend> backend, const AppConfig& appConfig,
                               const std::string& logFile, bool* sideFileFailedFlag)
    : config(appConfig),
      logFileHost(OpenLogFile(host, logFile, &logFileError, sideFileFailedFlag)),
      session(logFileHost ? *logFileHost : host, std::move(backend)) {
  session.DirForFiles = config.DirForFiles;
  session.MsgChannelValue = config.MsgChannelValue;
  sideFileFailed = sideFileFailedFlag;
}

// The console lines are closed first. A simulator world is held only with --sim-state; if it
// failed to keep its state, the failure is printed and *sideFileFailed is set, which turns an exit
// status of 0 into 2.
CommandContext::~CommandContext() {
  host.Finish();
  if (!simWorld) return;
  const std::string stateError = simWorld->StateError();
  if (stateError.empty()) return;
  std::cerr << "t4700: the simulated unit's state was not kept in " << simStateDir << ": " << stateError << '\n';
  if (sideFileFailed != nullptr) *sideFileFailed = true;
}

std::unique_ptr<CommandContext> MakeCommandContext(const GlobalOptions& options) {
  std::string error;
  std::shared_ptr<sim::SimWorld> world;
  std::unique_ptr<HidBackend> backend = CreateBackend(options, &error, &world);
  if (!backend) {
    std::cerr << "t4700: " << error << '\n';
    return nullptr;
  }
  // Defaults in place of the user's settings (the backup folder among them)
  // could do what the user did not mean: the command does not start.
  const AppConfig config = LoadConfig(ConfigPath(options), ProgramFolder(), &error);
  if (!error.empty()) {
    std::cerr << "t4700: " << error << '\n';
    return nullptr;
  }
  // The log file is opened inside the constructor, so any failure can only be read from
  // logFileError after construction.
  auto context = std::make_unique<CommandContext>(std::move(backend), config, options.logFile, options.sideFileFailed);
  if (!context->logFileError.empty()) {
    std::cerr << "t4700: " << context->logFileError << '\n';
    return nullptr;
  }
  // This goes through session.host, so with --log-file the line also reaches the log file.
  if (!options.traceFile.empty()) context->session.host.Log(TraceStartedLine(options.traceFile));
  // Without --sim-state the simulator's world is dropped here, and the destructor has nothing to
  // check.
  if (!options.simStateDir.empty()) {
    context->simWorld = std::move(world);
    context->simStateDir = options.simStateDir;
  }
  return context;
}

bool ConnectForCommand(Session& session, const GlobalOptions& options) {
  if (options.radio) {
    ConnectRadio(session.link);
  } else {
    ConnectUsb(session.link);
  }
  const LinkState& state = session.link.State();
  // Either mode flag counts as an answer; which of the two it is, is left to ConnectInMode.
  return state.BootMode || state.ConfigMode;
}

bool ConnectInMode(Session& session, const GlobalOptions& options, UnitMode needed, const std::string& command) {
  if (!ConnectForCommand(session, options)) {
    std::cerr << "t4700: " << command << ": no unit answered\n";
    return false;
  }
  const LinkState& state = session.link.State();
  // UnitMode::Any passes both checks, so any unit that answered is accepted.
  if (needed == UnitMode::Config && !state.ConfigMode) {
    std::cerr << "t4700: " << command << ": the unit is not in configuration mode\n";
    return false;
  }
  if (needed == UnitMode::Boot && !state.BootMode) {
    std::cerr << "t4700: " << command << ": the unit is not in boot mode\n";
    return false;
  }
  return true;
}

void EndCommand(Session& session) {
  // Leaving radio is a courtesy: the unit drops the pairing on its own
  // timeout, so a few tries (about a second) and no error banner.
  constexpr int kLeaveRadioAttempts = 5;
  const LinkState& state = session.link.State();
  // Only a paired radio link whose HidLink1 is active is left; a USB link returns here with
  // nothing to do.
  if (!state.RadioMode || !state.RadioConnected || !session.link.HidLink1().Active()) return;
  if (!LeaveRadioQuietly(session.link, kLeaveRadioAttempts)) {
    std::cerr << "t4700: the unit did not confirm leaving radio; it may stay paired until its own timeout\n";
  }
}

// Any nonzero result, negative ones included, maps to 1.
int ExitStatusOf(int operationResult) { return operationResult == 0 ? 0 : 1; }

}  // namespace t4700::cli
