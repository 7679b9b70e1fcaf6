/*
 * Gives device commands their shared start: build the context, then connect it in the required
 * mode, ending any radio link when that fails and reporting kExitUsage or kExitFailed.
 */
#include "cli/device_command.h"

#include "cli/commands.h"

namespace t4700::cli {

std::unique_ptr<CommandContext> ConnectedContext(const GlobalOptions& options, UnitMode mode, const char* command,
                                                 int* exitStatus) {
  std::unique_ptr<CommandContext> context = MakeCommandContext(options);
  if (!context) {
    *exitStatus = kExitUsage;
    return nullptr;
  }
  if (!ConnectContext(*context, options, mode, command)) {
    *exitStatus = kExitFailed;
    return nullptr;
  }
  return context;
}

bool ConnectContext(CommandContext& context, const GlobalOptions& options, UnitMode mode, const char* command) {
  if (ConnectInMode(context.session, options, mode, command)) return true;
  // Runs even after a failed connect or mode check, so a radio pairing made during the attempt is
  // ended.
  EndCommand(context.session);
  return false;
}

}  // namespace t4700::cli
