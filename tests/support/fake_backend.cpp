#include "support/fake_backend.h"

#include <algorithm>
#include <thread>

namespace t4700::test {
namespace {

constexpr std::size_t kFakeReportSize = 64;
constexpr auto kHandOverTimeout = std::chrono::seconds(10);

bool CanRead(HidAccess access) { return access == HidAccess::ReadWrite || access == HidAccess::Read; }
bool CanWrite(HidAccess access) { return access == HidAccess::ReadWrite || access == HidAccess::Write; }

}  // namespace

Report UsbInputReport(const std::vector<std::uint8_t>& reply) {
  Report report(kFakeReportSize, 0);
  report[0] = 1;
  std::copy_n(reply.begin(), std::min(reply.size(), kFakeReportSize - 1), report.begin() + 1);
  return report;
}

Report ModemStatusReport(std::uint8_t status) {
  Report report(kFakeReportSize, 0);
  report[0] = 7;
  report[1] = 2;
  report[2] = 0x07;
  report[4] = status;
  return report;
}

Report ModemPayloadReport(const std::vector<std::uint8_t>& payload, std::uint8_t lengthByte) {
  Report report(kFakeReportSize, 0);
  report[0] = 7;
  report[1] = 2;
  report[2] = 0x61;
  report[4] = lengthByte;
  std::copy_n(payload.begin(), std::min(payload.size(), kFakeReportSize - 5), report.begin() + 5);
  return report;
}

std::string DescribeModemReport(const Report& report) {
  auto hex = [](std::uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[b >> 4], digits[b & 15]};
  };
  if (report.size() >= 5 && report[0] == 1) {
    switch (report[1]) {
      case 0: return "CE" + std::to_string(report[2]);
      case 1: {
        std::string text = hex(report[2]) + ":";
        const std::size_t count = std::min<std::size_t>(report[3], report.size() - 5);
        for (std::size_t i = 0; i < count; ++i) text += hex(report[5 + i]);
        return text;
      }
      case 2: return "STATUS?";
      case 5: return "POLL";
      case 6: return "PRE";
      default: break;
    }
  }
  std::string text = "?";
  for (std::size_t i = 0; i < std::min<std::size_t>(report.size(), 5); ++i) text += hex(report[i]);
  return text;
}

std::vector<std::string> DescribeModemReports(const std::vector<Report>& reports) {
  std::vector<std::string> out;
  for (const Report& r : reports) out.push_back(DescribeModemReport(r));
  return out;
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One open device: its queue of reports for the reader and its fate.
struct OpenDevice {
  std::string path;
  HidAccess access = HidAccess::ReadWrite;
  std::deque<Report> toReader;
  std::deque<Report> inputReports;
  long long queued = 0;   // reports handed to the reader so far
  long long handled = 0;  // of those, how many the reader finished with
  bool outstanding = false;
  bool cancelled = false;
  bool failed = false;
  bool closed = false;
};

struct FakeHid::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<DeviceDesc> devices;
  WriteHandler handler;
  bool writeFails = false;
  bool inputReportFails = false;
  std::vector<Report> writes;
  std::shared_ptr<OpenDevice> open;
  int openCount = 0;

  // Waits (lock held) until the reader has handled everything queued to dev.
  void WaitHandled(std::unique_lock<std::mutex>& lock, OpenDevice& dev) {
    changed.wait_for(lock, kHandOverTimeout,
                     [&] { return dev.handled >= dev.queued || dev.cancelled || dev.failed; });
  }
};

namespace {

class FakeDevice : public HidDevice {
 public:
  FakeDevice(std::shared_ptr<FakeHid::State> state, std::shared_ptr<OpenDevice> dev)
      : state_(std::move(state)), dev_(std::move(dev)) {}

  ~FakeDevice() override {
    std::lock_guard lock(state_->mutex);
    dev_->closed = true;
    if (state_->open == dev_) state_->open.reset();
    state_->changed.notify_all();
  }

  HidAccess Access() const override { return dev_->access; }
  std::size_t InputReportLength() const override { return kFakeReportSize; }
  std::size_t OutputReportLength() const override { return kFakeReportSize; }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    Report written(data, data + length);
    FakeHid::WriteHandler handler;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->writeFails || dev_->failed || !CanWrite(dev_->access)) return false;
      state_->writes.push_back(written);
      handler = state_->handler;
    }
    if (!handler) return true;
    FakeResponse response = handler(written);
    std::unique_lock lock(state_->mutex);
    if (response.inputReport) dev_->inputReports.push_back(*response.inputReport);
    if (CanRead(dev_->access) && !response.streamed.empty()) {
      for (Report& report : response.streamed) dev_->toReader.push_back(std::move(report));
      dev_->queued += static_cast<long long>(response.streamed.size());
      state_->changed.notify_all();
      state_->WaitHandled(lock, *dev_);
    }
    return true;
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    std::lock_guard lock(state_->mutex);
    if (state_->inputReportFails || dev_->failed || dev_->inputReports.empty()) return false;
    Report report = std::move(dev_->inputReports.front());
    dev_->inputReports.pop_front();
    std::fill_n(data, length, std::uint8_t{0});
    std::copy_n(report.begin(), std::min(report.size(), length), data);
    return true;
  }

  ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) override {
    std::unique_lock lock(state_->mutex);
    if (dev_->outstanding) {  // the reader is back: the previous report has been handled
      dev_->outstanding = false;
      ++dev_->handled;
      state_->changed.notify_all();
    }
    state_->changed.wait(lock, [&] { return dev_->cancelled || dev_->failed || !dev_->toReader.empty(); });
    if (dev_->cancelled) return ReadStatus::Cancelled;
    if (dev_->failed) return ReadStatus::Failed;
    Report report = std::move(dev_->toReader.front());
    dev_->toReader.pop_front();
    const std::size_t size = std::min(report.size(), capacity);
    std::copy_n(report.begin(), size, data);
    *received = size;
    dev_->outstanding = true;
    return ReadStatus::Report;
  }

  void CancelRead() override {
    std::lock_guard lock(state_->mutex);
    dev_->cancelled = true;
    state_->changed.notify_all();
  }

 private:
  std::shared_ptr<FakeHid::State> state_;
  std::shared_ptr<OpenDevice> dev_;
};

class FakeBackend : public HidBackend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeHid::State> state) : state_(std::move(state)) {}

  std::vector<HidDeviceInfo> Enumerate() override {
    std::lock_guard lock(state_->mutex);
    std::vector<HidDeviceInfo> list;
    for (const FakeHid::DeviceDesc& desc : state_->devices) list.push_back({desc.path, desc.product});
    return list;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) override {
    std::lock_guard lock(state_->mutex);
    auto desc = std::find_if(state_->devices.begin(), state_->devices.end(),
                             [&](const FakeHid::DeviceDesc& d) { return d.path == path; });
    if (desc == state_->devices.end() || !desc->openError.empty()) {
      if (error) *error = desc == state_->devices.end() ? "no such device: " + path : desc->openError;
      return nullptr;
    }
    auto dev = std::make_shared<OpenDevice>();
    dev->path = path;
    dev->access = desc->access;
    state_->open = dev;
    ++state_->openCount;
    return std::make_unique<FakeDevice>(state_, dev);
  }

  // Without opening, so OpenCount() counts the link's opens only.
  bool CanOpen(const std::string& path, std::string* reason) override {
    std::lock_guard lock(state_->mutex);
    auto desc = std::find_if(state_->devices.begin(), state_->devices.end(),
                             [&](const FakeHid::DeviceDesc& d) { return d.path == path; });
    if (desc == state_->devices.end()) return false;
    if (reason) *reason = desc->openError;
    return desc->openError.empty();
  }

 private:
  std::shared_ptr<FakeHid::State> state_;
};

}  // namespace

FakeHid::FakeHid() : state_(std::make_shared<State>()) {}
FakeHid::~FakeHid() = default;

std::unique_ptr<HidBackend> FakeHid::MakeBackend() { return std::make_unique<FakeBackend>(state_); }

void FakeHid::SetDevices(std::vector<DeviceDesc> devices) {
  std::lock_guard lock(state_->mutex);
  state_->devices = std::move(devices);
}

void FakeHid::SetWriteHandler(WriteHandler handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

void FakeHid::SetWriteFails(bool fails) {
  std::lock_guard lock(state_->mutex);
  state_->writeFails = fails;
}

void FakeHid::SetInputReportFails(bool fails) {
  std::lock_guard lock(state_->mutex);
  state_->inputReportFails = fails;
}

bool FakeHid::Push(const Report& report) {
  std::unique_lock lock(state_->mutex);
  std::shared_ptr<OpenDevice> dev = state_->open;
  if (!dev || !CanRead(dev->access) || dev->cancelled || dev->failed) return false;
  dev->toReader.push_back(report);
  ++dev->queued;
  state_->changed.notify_all();
  state_->WaitHandled(lock, *dev);
  return true;
}

void FakeHid::Unplug() {
  std::lock_guard lock(state_->mutex);
  std::shared_ptr<OpenDevice> dev = state_->open;
  if (!dev) return;
  dev->failed = true;
  std::erase_if(state_->devices, [&](const DeviceDesc& d) { return d.path == dev->path; });
  state_->changed.notify_all();
}

std::vector<Report> FakeHid::Writes() const {
  std::lock_guard lock(state_->mutex);
  return state_->writes;
}

void FakeHid::ClearWrites() {
  std::lock_guard lock(state_->mutex);
  state_->writes.clear();
}

std::string FakeHid::OpenPath() const {
  std::lock_guard lock(state_->mutex);
  return state_->open ? state_->open->path : std::string();
}

int FakeHid::OpenCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->openCount;
}

FakeHid::WriteHandler UsbUnit(std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& command)> reply) {
  return [reply = std::move(reply)](const Report& written) {
    FakeResponse response;
    if (written.size() < 2) return response;
    std::vector<std::uint8_t> command(written.begin() + 1, written.end());
    std::vector<std::uint8_t> answer = reply(command);
    if (!answer.empty()) response.inputReport = UsbInputReport(answer);
    return response;
  };
}

FakeHid::WriteHandler FakeModem::Handler() {
  return [this](const Report& written) { return OnReport(written); };
}

FakeResponse FakeModem::OnReport(const Report& written) {
  FakeResponse response;
  if (written.size() < 5 || written[0] != 1) return response;
  const std::uint8_t kind = written[1];
  const std::uint8_t command = written[2];
  const std::size_t count = std::min<std::size_t>(written[3], written.size() - 5);
  const std::vector<std::uint8_t> data(written.begin() + 5, written.begin() + 5 + static_cast<std::ptrdiff_t>(count));
  if (kind == 1 && command == 0xA0) {
    loaded_ = data;
  } else if (kind == 1 && command == 0x25 && !data.empty()) {
    Channels.push_back(data[0]);
  } else if (kind == 2) {
    ++StatusRequests;
    std::uint8_t status = 0x20;
    if (!Statuses.empty()) {
      status = Statuses.front();
      Statuses.pop_front();
    }
    if ((status & 0x20) != 0 && !loaded_.empty()) {
      Delivered.push_back(loaded_);
      if (Unit) {
        std::vector<std::uint8_t> reply = Unit(loaded_);
        if (!reply.empty()) replies_.push_back(std::move(reply));
      }
      loaded_.clear();
    }
    response.streamed.push_back(ModemStatusReport(status));
  } else if (kind == 5) {
    ++ReceivePolls;
    if (!replies_.empty()) {
      std::vector<std::uint8_t> reply = std::move(replies_.front());
      replies_.pop_front();
      response.streamed.push_back(ModemPayloadReport(reply));
    }
  }
  return response;
}

}  // namespace t4700::test
