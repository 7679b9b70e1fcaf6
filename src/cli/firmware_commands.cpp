// Firmware and voice commands: boot mode, the firmware upload, the voice
// upload, the unit's voice check and its voice information.
#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/exit_signals.h"
#include "cli/op_exit.h"
#include "ops/operations.h"

namespace t4700::cli {
namespace {

int GotoBootCommand(const GlobalOptions& options) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "goto-boot", &status);
  if (!context) return status;
  // The unit restarts into its loader: nothing more is sent.
  return ExitStatusOf(GotoBoot(context->session));
}

int UploadFirmwareCommand(const GlobalOptions& options, const std::string& file) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Boot, "upload-firmware", &status);
  if (!context) return status;
  const InterruptNote note{
      "upload-firmware interrupted: the unit stays in its boot loader and needs the upload again",
      "upload-firmware interrupted after its last block: the unit starts the new firmware if its flash check "
      "passes, else it stays in its boot loader and needs the upload again",
      &context->session.EndUploadSent};
  ScopedInterruptNote interruptNote(note);
  const OpResult result = UploadFirmware(context->session, file);
  EndCommand(context->session);
  return ExitStatusOf(*context, result);
}

constexpr int kDefaultCheckTimeoutSeconds = 300;

// The one line of a voice check that gave up at its bound.
void ReportCheckTimeout(const Session& session, const char* command, std::chrono::seconds timeout) {
  if (!session.VoiceCheckTimedOut) return;
  std::cerr << "t4700: " << command << ": the unit's voice check did not finish within " << timeout.count()
            << " s\n";
}

int UploadVoiceCommand(const GlobalOptions& options, const std::string& file, std::chrono::seconds checkTimeout) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "upload-voice", &status);
  if (!context) return status;
  const InterruptNote note{
      "upload-voice interrupted: the unit's voice image is incomplete and needs the upload again",
      "upload-voice interrupted after its last block: the unit holds the new voice image if it accepted it; "
      "check-voice tells",
      &context->session.EndUploadSent};
  ScopedInterruptNote interruptNote(note);
  context->host.CatchInterrupt();  // Ctrl-C: Break after the block in flight, or during the check
  context->session.VoiceCheckTimeout = checkTimeout;
  const OpResult result = UploadVoice(context->session, file);
  ReportCheckTimeout(context->session, "upload-voice", checkTimeout);
  EndCommand(context->session);
  return ExitStatusOf(*context, result);
}

int CheckVoiceCommand(const GlobalOptions& options, std::chrono::seconds checkTimeout) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "check-voice", &status);
  if (!context) return status;
  context->host.CatchInterrupt();  // Ctrl-C ends a check that never finishes
  context->session.VoiceCheckTimeout = checkTimeout;
  const int result = CheckVoiceCrc(context->session);
  ReportCheckTimeout(context->session, "check-voice", checkTimeout);
  EndCommand(context->session);
  return ExitStatusOf(result);
}

int VoiceInfoCommand(const GlobalOptions& options) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "voice-info", &status);
  if (!context) return status;
  const int result = VoiceInfo(context->session);
  EndCommand(context->session);
  return ExitStatusOf(result);
}

}  // namespace

void AddFirmwareCommands(CLI::App& app, GlobalOptions& options, int* exitStatus) {
  CLI::App* gotoBoot = app.add_subcommand(
      "goto-boot", "Restart the unit into its boot loader for a firmware update (connect again afterwards)");
  gotoBoot->callback([&options, exitStatus] { *exitStatus = GotoBootCommand(options); });

  auto firmware = std::make_shared<std::string>();
  CLI::App* uploadFirmware = app.add_subcommand(
      "upload-firmware", "Check a .pld firmware package and upload it to a unit in boot mode, then check its flash");
  uploadFirmware->add_option("file", *firmware, "The firmware package")->required()->type_name("F.pld");
  uploadFirmware->callback(
      [&options, exitStatus, firmware] { *exitStatus = UploadFirmwareCommand(options, *firmware); });

  auto voice = std::make_shared<std::string>();
  auto checkTimeout = std::make_shared<int>(kDefaultCheckTimeoutSeconds);
  const auto addCheckTimeout = [checkTimeout](CLI::App* command) {
    command->add_option("--check-timeout", *checkTimeout, "Give up on the unit's voice check after S seconds")
        ->type_name("S")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
  };
  CLI::App* uploadVoice = app.add_subcommand(
      "upload-voice", "Check a .bin voice image, upload it and let the unit check it (Ctrl-C: Break)");
  uploadVoice->add_option("file", *voice, "The voice image")->required()->type_name("F.bin");
  addCheckTimeout(uploadVoice);
  uploadVoice->callback([&options, exitStatus, voice, checkTimeout] {
    *exitStatus = UploadVoiceCommand(options, *voice, std::chrono::seconds(*checkTimeout));
  });

  CLI::App* checkVoice =
      app.add_subcommand("check-voice", "Let the unit check the CRC-32 of its voice image (Ctrl-C: Break)");
  addCheckTimeout(checkVoice);
  checkVoice->callback([&options, exitStatus, checkTimeout] {
    *exitStatus = CheckVoiceCommand(options, std::chrono::seconds(*checkTimeout));
  });

  CLI::App* voiceInfo =
      app.add_subcommand("voice-info", "Show the name, length, CRC-32 and flash id of the unit's voice image");
  voiceInfo->callback([&options, exitStatus] { *exitStatus = VoiceInfoCommand(options); });
}

}  // namespace t4700::cli
