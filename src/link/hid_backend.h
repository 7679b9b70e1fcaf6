#pragma once
// The seam between THidLink and a concrete HID implementation (hidapi or the simulator).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace t4700 {

struct HidDeviceInfo {
  std::string path;     // opaque to the caller; handed back to Open
  std::string product;  // UTF-8 product string, or a name the backend gives a device without one
};

enum class HidAccess { ReadWrite, Read, Write, None };

enum class ReadStatus {
  Report,     // a report was read
  Cancelled,  // CancelRead woke the reader
  Failed,     // the device went away
};

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual HidAccess Access() const = 0;
  virtual std::size_t InputReportLength() const = 0;   // report ID byte included
  virtual std::size_t OutputReportLength() const = 0;
  // Blocks until the device has taken the report. Byte 0 is the report ID.
  virtual bool Write(const std::uint8_t* data, std::size_t length) = 0;
  // Fetches one input report through the control pipe; data[0] holds the wanted report ID.
  virtual bool GetInputReport(std::uint8_t* data, std::size_t length) = 0;
  // Blocks until a report arrives, CancelRead is called, or the device fails.
  // On Report, data holds the whole report (report ID first) and *received its size.
  virtual ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) = 0;
  // Wakes a Read blocked on another thread; later Reads return Cancelled at once.
  virtual void CancelRead() = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  virtual std::vector<HidDeviceInfo> Enumerate() = 0;
  // Opens shared, trying read-write, read, write and no access in that order.
  // Returns nullptr when every try fails. On failure, *error may name the reason.
  virtual std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) = 0;
  // Whether Open would succeed now, without keeping the device; *reason says
  // why not. By default it opens the device and lets go of it again.
  virtual bool CanOpen(const std::string& path, std::string* reason) { return Open(path, reason) != nullptr; }
};

}  // namespace t4700
