#pragma once
// The simulator as a HID backend: a virtual T-4700 unit and a virtual
// USBQRT-3 modem that reaches it through a simulated air.
#include <memory>
#include <string>

#include "link/hid_backend.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"

namespace t4700::sim {

// Parses the comma-separated knob list ("" = defaults). On error returns
// nullptr and sets *error to a line naming the bad knob.
std::unique_ptr<SimOptions> ParseSimOptions(const std::string& knobs, std::string* error);

// stateDir: when not empty, the unit's memory (tables, DataLog, flash, voice
// image) is loaded from and saved to this folder, so it outlives the process.
std::unique_ptr<HidBackend> CreateSimBackend(const SimOptions& options, const std::string& stateDir);

// One line per knob for --help.
std::string SimOptionsHelp();

// The backend with its world in reach: tests look into the unit, the air and
// the counters, and turn fault knobs while the program runs.
class SimBackend : public HidBackend {
 public:
  SimBackend(const SimOptions& options, const std::string& stateDir)
      : world_(std::make_shared<SimWorld>(options, stateDir)) {}

  std::vector<HidDeviceInfo> Enumerate() override { return world_->Enumerate(); }
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) override {
    return world_->Open(path, error);
  }
  // Every device the world lists may be opened.
  bool CanOpen(const std::string&, std::string*) override { return true; }

  SimWorld& World() { return *world_; }
  // Shared, so a test keeps the world after handing the backend to a link.
  std::shared_ptr<SimWorld> SharedWorld() { return world_; }

 private:
  std::shared_ptr<SimWorld> world_;
};

inline std::unique_ptr<SimBackend> MakeSimBackend(const SimOptions& options, const std::string& stateDir = "") {
  return std::make_unique<SimBackend>(options, stateDir);
}

}  // namespace t4700::sim
