/*
 * Implements the HID backend on top of a System and the DeviceFile objects it opens.
 * EnumerateDevices lists interface paths whose attributes and capabilities can be read. OpenDevice
 * opens one path with the first access that works and wraps it in WinHidDevice, and CreateBackend
 * puts both behind HidBackend. WinHidDevice copies the caller's buffers into buffers of the
 * device's own report lengths for writes, input-report fetches and reads.
 */
#include "link/win_hid.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "link/wide_text.h"

namespace t4700::winhid {
namespace {

// Reports are a few dozen bytes; a length beyond this comes from a broken
// driver and is refused rather than allocated.
constexpr std::size_t kMaxReportLength = 4096;

bool CanRead(HidAccess access) { return access == HidAccess::ReadWrite || access == HidAccess::Read; }
bool CanWrite(HidAccess access) { return access == HidAccess::ReadWrite || access == HidAccess::Write; }

// Windows takes a write or an input-report request only at the device's own
// report length: the caller's bytes travel in a buffer of exactly that size.
class WinHidDevice : public HidDevice {
 public:
  WinHidDevice(std::unique_ptr<DeviceFile> file, HidAccess access, ReportLengths lengths)
      : file_(std::move(file)), access_(access), lengths_(lengths), readBuffer_(lengths.input) {}

  HidAccess Access() const override { return access_; }
  std::size_t InputReportLength() const override { return lengths_.input; }
  std::size_t OutputReportLength() const override { return lengths_.output; }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    // Shorter data is padded with zeros to the output length: 3 bytes to a device with 65-byte
    // output reports go out as 3 bytes and 62 zeros. Longer data, a zero output length or no write
    // access is refused.
    if (!CanWrite(access_) || lengths_.output == 0 || length > lengths_.output) return false;
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> report(lengths_.output, 0);
    std::copy_n(data, length, report.begin());
    return file_->Write(report.data(), report.size());
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    // The caller's first byte names the report ID, so length must be at least one; the reply is
    // copied back cut to the caller's length.
    if (lengths_.input == 0 || length == 0) return false;
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> report(lengths_.input, 0);
    report[0] = data[0];  // the wanted report ID
    if (!file_->GetInputReport(report.data(), report.size())) return false;
    std::copy_n(report.begin(), std::min(length, report.size()), data);
    return true;
  }

  // Only the reader thread reads, so the input buffer needs no lock.
  ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) override {
    if (!CanRead(access_) || readBuffer_.empty()) return ReadStatus::Failed;
    // Zeroing first means a short report leaves zeros, not bytes from the previous read, in the
    // tail that is copied out.
    std::fill(readBuffer_.begin(), readBuffer_.end(), 0);
    std::size_t got = 0;
    const ReadStatus status = file_->Read(readBuffer_.data(), readBuffer_.size(), &got);
    // A read that did not deliver a report returns its status as it is, with *received left
    // untouched.
    if (status != ReadStatus::Report) return status;
    // The whole input report goes to the handler, whatever the driver counted.
    const std::size_t size = std::min(readBuffer_.size(), capacity);
    std::copy_n(readBuffer_.begin(), size, data);
    *received = size;
    return ReadStatus::Report;
  }

  void CancelRead() override { file_->CancelRead(); }

 private:
  std::unique_ptr<DeviceFile> file_;
  const HidAccess access_;
  const ReportLengths lengths_;
  std::vector<std::uint8_t> readBuffer_;
  std::mutex mutex_;  // writes and input-report fetches, one at a time
};

class WinHidBackend : public HidBackend {
 public:
  explicit WinHidBackend(std::unique_ptr<System> system) : system_(std::move(system)) {}
  std::vector<HidDeviceInfo> Enumerate() override { return EnumerateDevices(*system_); }
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) override {
    return OpenDevice(*system_, path, error);
  }

 private:
  std::unique_ptr<System> system_;
};

bool UsableLength(std::size_t length) { return length <= kMaxReportLength; }

}  // namespace

std::vector<HidDeviceInfo> EnumerateDevices(System& system) {
  std::vector<HidDeviceInfo> devices;
  for (const std::u16string& path : system.InterfacePaths()) {
    // Each path is opened with no access only to query it; paths that fail to open or to give
    // attributes or capabilities are left out without a message.
    std::unique_ptr<DeviceFile> file = system.OpenFile(path, HidAccess::None, false, nullptr);
    if (!file) continue;
    const std::optional<std::u16string> product = file->ProductString();
    if (!file->ReadAttributes() || !file->Capabilities()) continue;
    std::string name = product ? Utf16ToUtf8(*product) : std::string();
    const std::string utf8Path = Utf16ToUtf8(path);
    // A device with no product string, or an empty one, is listed under its path so that it still
    // has a name.
    devices.push_back({utf8Path, name.empty() ? utf8Path : std::move(name)});
  }
  return devices;
}

std::unique_ptr<HidDevice> OpenDevice(System& system, const std::string& utf8Path, std::string* error) {
  const std::u16string path = Utf8ToUtf16(utf8Path);
  std::unique_ptr<DeviceFile> file;
  HidAccess access = HidAccess::None;
  std::string reason;
  // Tries each access in kOpenAccessOrder and keeps the first that opens; when none does, reason
  // holds the text of the last failure.
  for (HidAccess tried : kOpenAccessOrder) {
    file = system.OpenFile(path, tried, true, &reason);
    if (file) {
      access = tried;
      break;
    }
  }
  if (!file) {
    if (error) *error = utf8Path + ": " + reason;
    return nullptr;
  }
  const std::optional<ReportLengths> lengths = file->Capabilities();
  // Lengths above kMaxReportLength are refused here, so WinHidDevice never allocates buffers of
  // that size; a zero length passes and is refused later, call by call.
  if (!lengths || !UsableLength(lengths->input) || !UsableLength(lengths->output) ||
      !UsableLength(lengths->feature)) {
    if (error) *error = utf8Path + ": no usable report lengths";
    return nullptr;
  }
  return std::make_unique<WinHidDevice>(std::move(file), access, *lengths);
}

std::unique_ptr<HidBackend> CreateBackend(std::unique_ptr<System> system) {
  return std::make_unique<WinHidBackend>(std::move(system));
}

}  // namespace t4700::winhid
