#include "link/trace_backend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/utf8_path.h"

namespace t4700 {

namespace {

std::FILE* CreateOwnerOnly(const std::string& path) {
#ifdef _WIN32
  return ::_wfopen(platform::PathFromUtf8(path).c_str(), L"wb");  // a UTF-8 name; fopen would read ANSI
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // An older file keeps its permissions through O_TRUNC: narrow them too.
  if (::fchmod(fd, 0600) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) ::close(fd);
  return stream;
#endif
}

class TraceDevice : public HidDevice {
 public:
  TraceDevice(std::unique_ptr<HidDevice> inner, std::shared_ptr<TraceSwitch> traceSwitch, std::string product)
      : inner_(std::move(inner)), switch_(std::move(traceSwitch)), product_(std::move(product)) {}

  ~TraceDevice() override {
    inner_.reset();
    if (auto recorder = switch_->Current()) {
      TraceEvent event;
      event.kind = TraceEventKind::Close;
      event.product = product_;
      recorder->Record(std::move(event));
    }
  }

  HidAccess Access() const override { return inner_->Access(); }
  std::size_t InputReportLength() const override { return inner_->InputReportLength(); }
  std::size_t OutputReportLength() const override { return inner_->OutputReportLength(); }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    auto recorder = switch_->Current();
    if (!recorder) return inner_->Write(data, length);
    auto lock = recorder->Lock();
    const bool ok = inner_->Write(data, length);
    recorder->RecordLocked(Report(TraceEventKind::Write, ok, data, length));
    return ok;
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    auto recorder = switch_->Current();
    if (!recorder) return inner_->GetInputReport(data, length);
    auto lock = recorder->Lock();
    const bool ok = inner_->GetInputReport(data, length);
    recorder->RecordLocked(Report(TraceEventKind::Get, ok, data, length));
    return ok;
  }

  ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) override {
    const ReadStatus status = inner_->Read(data, capacity, received);
    if (status == ReadStatus::Cancelled) return status;  // the program's own doing
    if (auto recorder = switch_->Current()) {
      if (status == ReadStatus::Report) {
        const std::size_t size = received != nullptr ? std::min(*received, capacity) : 0;
        recorder->Record(Report(TraceEventKind::Read, true, data, size));
      } else {
        TraceEvent event;
        event.kind = TraceEventKind::Gone;
        event.product = product_;
        recorder->Record(std::move(event));
      }
    }
    return status;
  }

  void CancelRead() override { inner_->CancelRead(); }

 private:
  TraceEvent Report(TraceEventKind kind, bool ok, const std::uint8_t* data, std::size_t length) const {
    TraceEvent event;
    event.kind = kind;
    event.product = product_;
    event.ok = ok;
    if (data != nullptr) event.bytes.assign(data, data + std::min(length, kMaxTraceReportBytes));
    return event;
  }

  std::unique_ptr<HidDevice> inner_;
  std::shared_ptr<TraceSwitch> switch_;
  std::string product_;
};

}  // namespace

std::string TraceStartedLine(const std::string& path) {
  return "Обмен с устройством записывается в файл " + path +
         ". Файл содержит настройки блока (номера телефонов владельца, коды): передавайте его только службе "
         "поддержки.";
}

// ---- TraceRecorder -----------------------------------------------------------

std::unique_ptr<TraceRecorder> TraceRecorder::Create(const std::string& path, std::string_view headerLine,
                                                     std::string* error) {
  std::FILE* stream = CreateOwnerOnly(path);
  if (stream == nullptr) {
    if (error) *error = "cannot create the trace file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto recorder = std::make_unique<TraceRecorder>(stream, true);
  const std::string header = std::string(headerLine) + "\n";
  if (std::fwrite(header.data(), 1, header.size(), stream) != header.size() || std::fflush(stream) != 0) {
    if (error) *error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return recorder;
}

TraceRecorder::TraceRecorder(std::FILE* stream, bool owned) : stream_(stream), owned_(owned) {}

TraceRecorder::~TraceRecorder() {
  if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

void TraceRecorder::RecordLocked(TraceEvent event) {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  event.timeMs = std::chrono::duration<double, std::milli>(elapsed).count();
  const std::string line = FormatTraceLine(nextSeq_++, event) + "\n";
  if (!healthy_.load(std::memory_order_relaxed)) return;
  if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size() || std::fflush(stream_) != 0) {
    healthy_ = false;
  }
}

void TraceRecorder::Record(TraceEvent event) {
  std::lock_guard lock(mutex_);
  RecordLocked(std::move(event));
}

// ---- TraceSwitch -------------------------------------------------------------

void TraceSwitch::Start(std::shared_ptr<TraceRecorder> recorder) {
  std::lock_guard lock(mutex_);
  recorder_ = std::move(recorder);
  on_.store(recorder_ != nullptr, std::memory_order_release);
}

void TraceSwitch::Stop() {
  std::shared_ptr<TraceRecorder> last;
  {
    std::lock_guard lock(mutex_);
    on_.store(false, std::memory_order_release);
    last.swap(recorder_);
  }
  // The file closes once a call in progress lets go of it.
}

// ---- TraceBackend ------------------------------------------------------------

TraceBackend::TraceBackend(std::unique_ptr<HidBackend> inner, std::shared_ptr<TraceSwitch> traceSwitch)
    : inner_(std::move(inner)), switch_(std::move(traceSwitch)) {}

std::vector<HidDeviceInfo> TraceBackend::Enumerate() {
  auto recorder = switch_->Current();
  std::unique_lock<std::mutex> traceLock;
  if (recorder) traceLock = recorder->Lock();
  std::vector<HidDeviceInfo> devices = inner_->Enumerate();
  {
    std::lock_guard lock(productsMutex_);
    productOfPath_.clear();
    for (const HidDeviceInfo& info : devices) productOfPath_[info.path] = info.product;
  }
  if (recorder) {
    TraceEvent event;
    event.kind = TraceEventKind::Enumerate;
    event.devices = devices;
    recorder->RecordLocked(std::move(event));
  }
  return devices;
}

std::unique_ptr<HidDevice> TraceBackend::Open(const std::string& path, std::string* error) {
  std::string product;
  {
    std::lock_guard lock(productsMutex_);
    auto it = productOfPath_.find(path);
    if (it != productOfPath_.end()) product = it->second;
  }
  auto recorder = switch_->Current();
  std::unique_lock<std::mutex> traceLock;
  if (recorder) traceLock = recorder->Lock();
  std::unique_ptr<HidDevice> device = inner_->Open(path, error);
  if (recorder) {
    TraceEvent event;
    event.kind = TraceEventKind::Open;
    event.product = product;
    event.path = path;
    if (device) event.access = device->Access();
    recorder->RecordLocked(std::move(event));
  }
  if (!device) return nullptr;
  return std::make_unique<TraceDevice>(std::move(device), switch_, std::move(product));
}

}  // namespace t4700
