#pragma once
// The Windows HID backend's rules, over a thin seam of the Win32 calls it
// makes (SetupAPI, CreateFile, HID.DLL), so that the enumeration's leave-out
// rules and the open's access order are tested without Windows or a device.
// win_hid_system_win.cpp is the seam's real side.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/hid_backend.h"

namespace t4700::winhid {

// From HidP_GetCaps; each length includes the report ID byte.
struct ReportLengths {
  std::size_t input = 0;
  std::size_t output = 0;
  std::size_t feature = 0;
};

// One handle from CreateFile on a device interface path.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  virtual std::optional<std::u16string> ProductString() = 0;       // HidD_GetProductString
  virtual bool ReadAttributes() = 0;                                // HidD_GetAttributes
  virtual std::optional<ReportLengths> Capabilities() = 0;          // preparsed data, HidP_GetCaps, freed
  // Overlapped WriteFile of exactly length bytes, waited for.
  virtual bool Write(const std::uint8_t* data, std::size_t length) = 0;
  virtual bool GetInputReport(std::uint8_t* data, std::size_t length) = 0;  // HidD_GetInputReport
  // Overlapped ReadFile of exactly length bytes; CancelRead's event wakes it.
  virtual ReadStatus Read(std::uint8_t* data, std::size_t length, std::size_t* received) = 0;
  virtual void CancelRead() = 0;
};

class System {
 public:
  virtual ~System() = default;
  // The HID class's device interface paths (SetupAPI), in enumeration order.
  virtual std::vector<std::u16string> InterfacePaths() = 0;
  // CreateFile, shared for reading and writing, opening an existing device;
  // nullptr when it fails (*error, if given, says why).
  virtual std::unique_ptr<DeviceFile> OpenFile(const std::u16string& path, HidAccess access, bool overlapped,
                                               std::string* error) = 0;
};

// The access rights an open tries, in order, until one succeeds.
inline constexpr HidAccess kOpenAccessOrder[] = {HidAccess::ReadWrite, HidAccess::Read, HidAccess::Write,
                                                 HidAccess::None};

// Every interface that opens without access and answers its attributes and
// capabilities, named by its product string (or its path when it has none).
std::vector<HidDeviceInfo> EnumerateDevices(System& system);

// Opens overlapped with the first access right that works; report lengths
// from the capabilities. nullptr, with *error set, when the open fails.
std::unique_ptr<HidDevice> OpenDevice(System& system, const std::string& utf8Path, std::string* error);

std::unique_ptr<HidBackend> CreateBackend(std::unique_ptr<System> system);

}  // namespace t4700::winhid
