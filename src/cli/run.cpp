#include <CLI/CLI.hpp>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_signals.h"

namespace t4700::cli {

int Run(int argc, const char* const* argv) {
  CLI::App app{"T-4700 service tool, command line"};
  app.set_version_flag("--version", std::string("t4700 ") + T4700_VERSION);
  app.require_subcommand(1);
  app.allow_windows_style_options(false);  // a leading '/' is a path, as on every platform
  GlobalOptions options;
  bool sideFileFailed = false;
  options.sideFileFailed = &sideFileFailed;
  int exitStatus = kExitOk;
  AddGlobalOptions(app, options);

  for (Registrar add : {AddCheckCommands, AddDeviceCommands, AddTableFileCommands,
                        AddTransferCommands, AddFirmwareCommands, AddBackupCommands}) {
    add(app, options, &exitStatus);
  }
  EndOnSignals endOnSignals;  // no temporary left, the log's last line ended
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // A replay that left the trace fails the command, even where the operation got through.
  if (options.replayStopped->load() && exitStatus == kExitOk) return kExitFailed;
  if (exitStatus == kExitOk && sideFileFailed) return kExitUsage;
  return exitStatus;
}

}  // namespace t4700::cli
