#include "cli/device_list.h"

#include <ostream>
#include <string>

#include "cli/commands.h"
#include "link/protocol.h"
#include "link/system_hid_backend.h"

namespace t4700::cli {
namespace {

constexpr char kUdevRulesName[] = "70-t4700.rules";

// The devices the tool talks to, as the connect procedures find them.
bool IsToolDevice(const std::string& product) {
  return product.find(kUnitConfigProduct) != std::string::npos || product.find(kUnitBootProduct) != std::string::npos ||
         product.rfind(kModemProductPrefix, 0) == 0;
}

}  // namespace

int PrintDeviceList(HidBackend& backend, std::ostream& out, std::ostream& err) {
  bool refused = false;
  for (const HidDeviceInfo& device : backend.Enumerate()) {
    out << device.product << '\n';
    if (!IsToolDevice(device.product)) continue;
    std::string error;
    if (backend.CanOpen(device.path, &error)) continue;
    if (error.rfind(kNoPermissionError, 0) != 0) continue;
    err << "t4700: no permission to open " << device.product << " (" << device.path << ")\n";
    refused = true;
  }
  out << std::flush;
  if (refused) {
    err << "t4700: install the udev rules " << kUdevRulesName
        << " (packaging/udev/ in the sources; cmake --install puts them in lib/udev/rules.d),\n"
           "       then run: sudo udevadm control --reload && sudo udevadm trigger\n"
           "       and plug the unit or the modem in again.\n";
  }
  return kExitOk;
}

}  // namespace t4700::cli
