#pragma once
// The HID backend over hidapi (hidraw on Linux).
#include <memory>

#include "link/hid_backend.h"
#include "link/system_hid_backend.h"

namespace t4700 {

std::unique_ptr<HidBackend> CreateHidapiBackend();

}  // namespace t4700
