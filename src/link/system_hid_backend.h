#pragma once
// The platform's HID backend: hidapi on Linux and macOS, HID.DLL and SetupAPI on Windows.
#include <memory>
#include <string_view>

#include "link/hid_backend.h"

namespace t4700 {

std::unique_ptr<HidBackend> CreateSystemHidBackend();

// How Open's error begins when the device node refuses this user read and
// write access (on Linux: no udev rule gave it to the logged-in user).
inline constexpr std::string_view kNoPermissionError = "нет прав на чтение и запись ";

}  // namespace t4700
