#pragma once
// `t4700 devices`: the HID devices present, and a hint when the unit or the
// modem is there but this user may not open it.
#include <iosfwd>

#include "link/hid_backend.h"

namespace t4700::cli {

// Prints each device's product name on out, one per line, those that cannot
// be opened included. When the unit or the modem is refused for lack of permission, tells
// on err how the shipped udev rules fix that. Returns the exit status (0).
int PrintDeviceList(HidBackend& backend, std::ostream& out, std::ostream& err);

}  // namespace t4700::cli
