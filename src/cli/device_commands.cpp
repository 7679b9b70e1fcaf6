// Device commands: the device list, device information, voltage calibration
// and service-message monitoring.
#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_command.h"
#include "cli/device_list.h"
#include "link/connection.h"
#include "ops/device_info.h"

namespace t4700::cli {
namespace {

// Needs only a backend, with no configuration and no connection; the return value of
// PrintDeviceList is the exit status.
int ListDevices(const GlobalOptions& options) {
  std::string error;
  std::unique_ptr<HidBackend> backend = CreateBackend(options, &error);
  if (!backend) {
    std::cerr << "t4700: " << error << '\n';
    return kExitUsage;
  }
  return PrintDeviceList(*backend, std::cout, std::cerr);
}

int ShowInfo(const GlobalOptions& options) {
  // The connect itself asks the unit who it is and shows the answer.
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Any, "info", &status);
  if (!context) return status;
  // Connecting is all info does; EndCommand then ends a radio link if one was used.
  EndCommand(context->session);
  return kExitOk;
}

int Calibrate(const GlobalOptions& options, long value) {
  int status = kExitOk;
  std::unique_ptr<CommandContext> context = ConnectedContext(options, UnitMode::Config, "calibrate", &status);
  if (!context) return status;
  const int result = CalibrationUfeed(context->session, value);
  EndCommand(context->session);
  // A nonzero calibration result becomes kExitFailed, after the link has been ended.
  return ExitStatusOf(result);
}

// No ConnectInMode here: monitoring starts directly on the link with the configured
// MsgChannelValue. Ctrl-C is caught first, so it ends the loop rather than the program.
int Monitor(const GlobalOptions& options, unsigned seconds) {
  std::unique_ptr<CommandContext> context = MakeCommandContext(options);
  if (!context) return kExitUsage;
  Session& session = context->session;
  context->host.CatchInterrupt();
  if (!StartMonitoring(session.link, session.MsgChannelValue)) return kExitFailed;

  // Timer2 of the window: one receive poll every 50 ms until the time is up or Ctrl-C.
  using Clock = std::chrono::steady_clock;
  const auto poll = std::chrono::milliseconds(kMonitoringPollPeriodMs);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  // A seconds value of 0 means no deadline, so only Ctrl-C stops the loop. With --seconds 3, the
  // loop stops at the first check made after three seconds.
  while (seconds == 0 || Clock::now() < end) {
    // Break is checked before each pause, so Ctrl-C takes effect within one poll period.
    if (context->host.TakeBreakRequest()) break;
    context->host.Pause(poll);
    MonitoringPoll(session.link);
  }
  // Stopping by Ctrl-C also counts as success.
  return kExitOk;
}

}  // namespace

void AddDeviceCommands(CLI::App& app, GlobalOptions& options, int* exitStatus) {
  CLI::App* devices = app.add_subcommand("devices", "List the HID devices present, by product name, one per line");
  devices->callback([&options, exitStatus] { *exitStatus = ListDevices(options); });

  CLI::App* info = app.add_subcommand("info", "Connect and show the unit's name, serial number, firmware version and mode");
  info->callback([&options, exitStatus] { *exitStatus = ShowInfo(options); });

  // The shared_ptrs keep the parsed values alive for the callbacks, which run after this function
  // has returned.
  auto value = std::make_shared<long>(0);
  CLI::App* calibrate =
      app.add_subcommand("calibrate", "Calibrate the unit's supply-voltage reading against the true voltage");
  calibrate->add_option("value", *value, "The true supply voltage in units of 10 mV (1200 = 12.00 V); sent as its low 16 bits")
      ->required();
  calibrate->callback([&options, exitStatus, value] { *exitStatus = Calibrate(options, *value); });

  auto seconds = std::make_shared<unsigned>(0);
  CLI::App* monitor = app.add_subcommand(
      "monitor", "Listen to the service messages units broadcast, through the USBQRT-3 modem, on the MsgChannel of the configuration");
  // Left at 0 when absent, which Monitor reads as "until Ctrl-C".
  monitor->add_option("--seconds", *seconds, "Stop after N seconds (default: until Ctrl-C)")->type_name("N");
  monitor->callback([&options, exitStatus, seconds] { *exitStatus = Monitor(options, *seconds); });
}

}  // namespace t4700::cli
