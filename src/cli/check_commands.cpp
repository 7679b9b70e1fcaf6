// Offline checks of upload files: the same lines the uploads log for their
// integrity check, nothing sent anywhere.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/log_file_host.h"
#include "ops/file_io.h"
#include "ops/firmware_check_lines.h"

namespace t4700::cli {
namespace {

using FileCheck = int (*)(Host& host, std::span<const std::uint8_t> bytes);

// The file is read before any log file is opened, so an unreadable file gives kExitUsage and
// leaves the log untouched. The check's result maps 0 to kExitOk and anything else to kExitFailed.
int RunFileCheck(const GlobalOptions& options, const std::string& path, FileCheck check) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) {
    std::cerr << "t4700: " << error << '\n';
    return kExitUsage;
  }
  ConsoleHost console;
  std::unique_ptr<Host> logged;  // --log-file: the lines go there too
  if (!options.logFile.empty() &&
      !(logged = LogFileHost::Open(console, options.logFile, &error, options.sideFileFailed))) {
    std::cerr << "t4700: " << error << '\n';
    return kExitUsage;
  }
  const int result = check(logged ? *logged : console, bytes);
  // The log-file host holds the console as its inner host, so it is released before the console
  // closes any line left open.
  logged.reset();
  console.Finish();
  return result == 0 ? kExitOk : kExitFailed;
}

void AddFileCheck(CLI::App& app, const GlobalOptions& options, const char* name, const char* description,
                  const char* fileHelp, FileCheck check, int* exitStatus) {
  // The path sits in a shared_ptr because the callback, which runs after this function returns,
  // reads the value CLI11 parsed into it.
  auto path = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("file", *path, fileHelp)->required();
  command->callback([&options, path, check, exitStatus] { *exitStatus = RunFileCheck(options, *path, check); });
}

}  // namespace

// Both commands run through RunFileCheck; they differ only in the function that logs the check's
// lines.
void AddCheckCommands(CLI::App& app, GlobalOptions& options, int* exitStatus) {
  AddFileCheck(app, options, "check-package",
               "Check a firmware package (.pld) by its MAC and show its version and target device; "
               "exit 0 intact, 1 damaged, 2 unreadable",
               "the .pld file", LogPldFileCheck, exitStatus);
  AddFileCheck(app, options, "check-voice-file",
               "Check a voice image (.bin) by its length and CRC-32 and show its version; "
               "exit 0 intact, 1 damaged, 2 unreadable",
               "the .bin file", LogVoiceFileCheck, exitStatus);
}

}  // namespace t4700::cli
