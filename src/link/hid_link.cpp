#include "link/hid_link.h"

#include <algorithm>

namespace t4700 {

THidLink::THidLink(std::unique_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

THidLink::~THidLink() {
  // The owner is going away: close without OnClose, whose handler belongs to it.
  Close(false);
  if (reader_.joinable()) {
    if (OnReaderThread()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
}

void THidLink::RefreshDeviceList() {
  devices_.clear();
  deviceNames_.clear();
  refused_.clear();
  for (HidDeviceInfo& info : backend_->Enumerate()) {
    std::string reason;
    if (!backend_->CanOpen(info.path, &reason)) {
      refused_.push_back({info.product, reason.empty() ? "cannot open " + info.path : reason});
      continue;
    }
    deviceNames_.push_back(info.product);
    devices_.push_back(std::move(info));
  }
}

bool THidLink::Active() const {
  std::lock_guard lock(mutex_);
  return device_ != nullptr;
}

void THidLink::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close(true);
  }
}

void THidLink::Open() {
  if (Active()) return;
  JoinReader();  // a reader that closed the link itself may still be finishing
  lastOpenError_.clear();
  if (deviceIndex_ < 0 || static_cast<std::size_t>(deviceIndex_) >= devices_.size()) {
    lastOpenError_ = "no device selected";
    return;
  }
  const HidDeviceInfo& info = devices_[static_cast<std::size_t>(deviceIndex_)];
  std::string error;
  std::unique_ptr<HidDevice> opened = backend_->Open(info.path, &error);
  if (!opened) {
    lastOpenError_ = error.empty() ? "cannot open " + info.path : error;
    return;
  }
  std::shared_ptr<HidDevice> device(std::move(opened));
  const HidAccess access = device->Access();
  stopReader_ = false;
  {
    std::lock_guard lock(mutex_);
    device_ = device;
  }
  if (access == HidAccess::ReadWrite || access == HidAccess::Read) {
    reader_ = std::thread(&THidLink::ReaderLoop, this, std::move(device));
  }
}

void THidLink::Close(bool notify) {
  std::shared_ptr<HidDevice> device;
  {
    std::lock_guard lock(mutex_);
    device.swap(device_);
  }
  if (device) {
    stopReader_ = true;
    device->CancelRead();
  }
  if (!OnReaderThread()) JoinReader();
  if (!device) return;  // closed already: no second OnClose
  device.reset();       // the handle closes once a write in progress lets go of it
  if (notify && OnClose) OnClose();
}

void THidLink::JoinReader() {
  if (!reader_.joinable()) return;
  reader_.join();
  readerId_ = std::thread::id();
}

void THidLink::ReaderLoop(std::shared_ptr<HidDevice> device) {
  readerId_ = std::this_thread::get_id();
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(device->InputReportLength(), 1));
  while (!stopReader_) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    std::size_t received = 0;
    const ReadStatus status = device->Read(buffer.data(), buffer.size(), &received);
    if (status == ReadStatus::Cancelled) break;
    if (status == ReadStatus::Failed) {
      device.reset();
      Close(true);  // does nothing when the owner is closing at the same moment
      break;
    }
    if (stopReader_) break;
    if (OnAfterReceive) OnAfterReceive(buffer.data(), std::min(received, buffer.size()));
  }
  readerId_ = std::thread::id();
}

bool THidLink::Write(const std::uint8_t* data, std::size_t length) {
  std::shared_ptr<HidDevice> device;
  {
    std::lock_guard lock(mutex_);
    device = device_;
  }
  return device && device->Write(data, length);
}

bool THidLink::GetInputReport(std::uint8_t* data, std::size_t length) {
  std::shared_ptr<HidDevice> device;
  {
    std::lock_guard lock(mutex_);
    device = device_;
  }
  return device && device->GetInputReport(data, length);
}

}  // namespace t4700
