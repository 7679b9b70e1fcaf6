#pragma once
// The switches of t4700-tool (Qt's own are taken out by QApplication first).
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "link/hid_backend.h"

namespace t4700::gui {

struct AppOptions {
  bool simulate = false;
  std::string simKnobs;     // --simulate=KNOBS
  std::string simStateDir;  // --sim-state DIR
  std::string iniFile;      // --ini FILE; empty: beside the program
  std::string traceFile;    // --trace FILE: record every report
  std::string replayFile;   // --replay FILE: answer from a recorded trace
  // Hidden, for measuring and looking: leave after the first paint of the main window.
  bool benchmarkStartup = false;  // --benchmark-startup: print the start-up time in ms
  std::string screenshotFile;     // --screenshot FILE: save the main window as PNG
};

// nullopt with *error set on an unknown switch or a missing value.
std::optional<AppOptions> ParseAppOptions(const QStringList& arguments, std::string* error);

std::string AppUsage();

// A recorded trace, the simulator when asked for, else the real HID devices.
// Throws std::invalid_argument on bad simulator knobs or a bad trace file.
std::unique_ptr<HidBackend> CreateBackend(const AppOptions& options);

}  // namespace t4700::gui
