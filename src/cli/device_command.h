#pragma once
// The start every device command shares: its context, connected to the unit
// in the mode the command needs.
#include <memory>

#include "cli/cli_context.h"

namespace t4700::cli {

// Builds the context and connects it. nullptr when either fails, with the
// command's exit status in *exitStatus: kExitUsage when the context cannot be
// built, kExitFailed when the unit did not answer or runs in the other mode
// (said on stderr, and the link ended with EndCommand).
std::unique_ptr<CommandContext> ConnectedContext(const GlobalOptions& options, UnitMode mode, const char* command,
                                                 int* exitStatus);

// Connects a context built earlier, for a command that reads its file first;
// false as ConnectInMode, after EndCommand.
bool ConnectContext(CommandContext& context, const GlobalOptions& options, UnitMode mode, const char* command);

}  // namespace t4700::cli
