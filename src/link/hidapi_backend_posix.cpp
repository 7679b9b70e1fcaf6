// The only file that talks to hidapi: the HID backend on Linux and macOS.
#include "link/hidapi_backend.h"
#include "link/protocol.h"
#include "link/system_hid_backend.h"
#include "link/wide_text.h"

#include <hidapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace t4700 {
namespace {

constexpr int kReadSliceMs = 10;           // how long a read waits before looking at CancelRead again

// hidapi keeps its last global error in one place: calls that touch it
// (enumerate, open, close) go through one lock shared by backend and devices.
struct HidapiLibrary {
  std::mutex mutex;
  HidapiLibrary() { hid_init(); }
};

std::string GlobalError() {
  const wchar_t* text = hid_error(nullptr);
  return text ? WideToUtf8(text) : std::string();
}

std::string NoPermissionReason(const std::string& path) {
#if defined(__unix__) || defined(__APPLE__)
  if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
    return std::string(kNoPermissionError) + path;
  }
#else
  (void)path;
#endif
  return {};
}

// One open device. The reader thread gets a handle of its own, so the two
// threads never share hidapi's per-handle state; hidraw allows both opens.
class HidapiDevice : public HidDevice {
 public:
  HidapiDevice(std::shared_ptr<HidapiLibrary> library, hid_device* writer, hid_device* reader)
      : library_(std::move(library)), writer_(writer), reader_(reader) {}

  ~HidapiDevice() override {
    std::lock_guard lock(library_->mutex);
    hid_close(writer_);
    if (reader_) hid_close(reader_);
  }

  HidAccess Access() const override { return reader_ ? HidAccess::ReadWrite : HidAccess::Write; }
  std::size_t InputReportLength() const override { return kReportSize; }
  std::size_t OutputReportLength() const override { return kReportSize; }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    std::lock_guard lock(writerMutex_);
    return hid_write(writer_, data, length) >= 0;
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    std::lock_guard lock(writerMutex_);
    return hid_get_input_report(writer_, data, length) >= 0;
  }

  ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) override {
    if (!reader_) return ReadStatus::Failed;
    while (!cancelled_) {
      const int n = hid_read_timeout(reader_, data, capacity, kReadSliceMs);
      if (n < 0) return ReadStatus::Failed;  // the device went away
      if (n > 0) {
        *received = std::min(static_cast<std::size_t>(n), capacity);
        return ReadStatus::Report;
      }
    }
    return ReadStatus::Cancelled;
  }

  void CancelRead() override { cancelled_ = true; }

 private:
  std::shared_ptr<HidapiLibrary> library_;
  std::mutex writerMutex_;
  hid_device* writer_;
  hid_device* reader_;
  std::atomic<bool> cancelled_{false};
};

class HidapiBackend : public HidBackend {
 public:
  HidapiBackend() : library_(std::make_shared<HidapiLibrary>()) {}

  std::vector<HidDeviceInfo> Enumerate() override {
    std::vector<HidDeviceInfo> devices;
    std::lock_guard lock(library_->mutex);
    hid_device_info* list = hid_enumerate(0, 0);
    std::set<std::string> seen;  // hidapi lists a device once per usage; we list it once
    for (hid_device_info* info = list; info != nullptr; info = info->next) {
      if (info->path == nullptr || !seen.insert(info->path).second) continue;
      std::string product = info->product_string ? WideToUtf8(info->product_string) : std::string();
      if (product.empty()) product = info->path;
      devices.push_back({info->path, std::move(product)});
    }
    hid_free_enumeration(list);
    return devices;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) override {
    std::lock_guard lock(library_->mutex);
    hid_device* writer = hid_open_path(path.c_str());
    if (writer == nullptr) {
      if (error) {
        std::string reason = NoPermissionReason(path);
        *error = reason.empty() ? path + ": " + GlobalError() : reason;
      }
      return nullptr;
    }
    hid_device* reader = hid_open_path(path.c_str());  // no second handle: write only
    return std::make_unique<HidapiDevice>(library_, writer, reader);
  }

  // Asks the device node, rather than opening every HID device present
  // (keyboards included) at each connect.
  bool CanOpen(const std::string& path, std::string* reason) override {
    std::string refused = NoPermissionReason(path);
    if (refused.empty()) return true;
    if (reason) *reason = std::move(refused);
    return false;
  }

 private:
  std::shared_ptr<HidapiLibrary> library_;
};

}  // namespace

std::unique_ptr<HidBackend> CreateHidapiBackend() { return std::make_unique<HidapiBackend>(); }

std::unique_ptr<HidBackend> CreateSystemHidBackend() { return CreateHidapiBackend(); }

}  // namespace t4700
