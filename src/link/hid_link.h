#pragma once
// THidLink: one open HID device at a time, with a reader thread that hands
// every input report to OnAfterReceive and closes the link when the device goes away.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/hid_backend.h"

namespace t4700 {

class THidLink {
 public:
  using ReceiveHandler = std::function<void(const std::uint8_t* data, std::size_t size)>;
  using CloseHandler = std::function<void()>;

  explicit THidLink(std::unique_ptr<HidBackend> backend);
  ~THidLink();
  THidLink(const THidLink&) = delete;
  THidLink& operator=(const THidLink&) = delete;

  // Enumerates again; DeviceList() then lists the product strings, in
  // enumeration order, of the devices that can be opened. The others are
  // left out (a later unopenable entry must not win over a usable one) and
  // kept in RefusedDevices() with the reason.
  void RefreshDeviceList();
  const std::vector<std::string>& DeviceList() const { return deviceNames_; }
  struct RefusedDevice {
    std::string product;
    std::string reason;
  };
  const std::vector<RefusedDevice>& RefusedDevices() const { return refused_; }

  void SetDeviceIndex(int index) { deviceIndex_ = index; }
  int DeviceIndex() const { return deviceIndex_; }

  bool Active() const;
  // true opens the selected device (and starts the reader when readable);
  // false closes it and fires OnClose once if a device was open.
  void SetActive(bool active);

  bool Write(const std::uint8_t* data, std::size_t length);
  bool GetInputReport(std::uint8_t* data, std::size_t length);

  // Why the last open failed (empty when it did not).
  const std::string& LastOpenError() const { return lastOpenError_; }

  ReceiveHandler OnAfterReceive;
  CloseHandler OnClose;

  HidBackend& Backend() { return *backend_; }

 private:
  void Open();
  // Closes an open device; notify fires OnClose. Safe from the reader thread,
  // which then leaves its thread to be joined by the owner's next call.
  void Close(bool notify);
  void JoinReader();
  bool OnReaderThread() const { return readerId_.load() == std::this_thread::get_id(); }
  void ReaderLoop(std::shared_ptr<HidDevice> device);

  std::unique_ptr<HidBackend> backend_;
  std::vector<HidDeviceInfo> devices_;
  std::vector<std::string> deviceNames_;
  std::vector<RefusedDevice> refused_;
  int deviceIndex_ = 0;
  std::string lastOpenError_;

  mutable std::mutex mutex_;  // guards device_ against a close racing the GUI thread
  std::shared_ptr<HidDevice> device_;
  std::thread reader_;  // touched by the owner's thread only
  std::atomic<std::thread::id> readerId_{};
  std::atomic<bool> stopReader_{false};
};

}  // namespace t4700
