#include "link/replay_backend.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "link/protocol.h"
#include "link/radio_registers.h"

namespace t4700 {

namespace {

// How long the program waits for the reader to take the reports recorded
// before its next call; far above any handler's time.
constexpr auto kReaderWait = std::chrono::seconds(2);

bool IsReaderEvent(const TraceEvent& event) {
  return event.kind == TraceEventKind::Read || event.kind == TraceEventKind::Gone;
}

std::string Describe(TraceEventKind kind, const std::string& product, const std::uint8_t* bytes,
                     std::size_t size) {
  std::string text = std::string(TraceEventName(kind));
  if (kind != TraceEventKind::Enumerate) text += " \"" + product + "\"";
  if (bytes != nullptr && size > 0) text += " " + HexBytes(bytes, size);
  return text;
}

std::string Describe(const TraceEvent& event) {
  if (event.kind == TraceEventKind::Open) return "open \"" + event.product + "\" " + event.path;
  return Describe(event.kind, event.product, event.bytes.data(), event.bytes.size());
}

}  // namespace

// The trace as the program consumes it; shared by the backend and its devices.
struct ReplayScript {
  std::vector<TraceEvent> events;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  int handling = 0;  // reports handed to a reader whose handler has not come back
  bool stopped = false;
  std::string stopLine;
  std::function<void(const std::string&)> onStop;

  bool ReaderEventNext() const { return next < events.size() && IsReaderEvent(events[next]); }

  // Stops with a line; the caller calls the handler once it has let go of the lock.
  void StopLocked(std::string line) {
    if (stopped) return;
    stopped = true;
    stopLine = std::move(line);
    changed.notify_all();
  }

  void NotifyStop(std::unique_lock<std::mutex>& lock) {
    const std::string line = stopLine;
    auto handler = onStop;
    lock.unlock();
    if (handler) handler(line);
  }

  std::string Where() const {
    const TraceEvent& event = events[next];
    return "replay stopped at event " + std::to_string(event.seq) + " (line " + std::to_string(event.lineNumber) + ")";
  }

  // The next event for a program call, once the reader has taken and handled
  // the reports recorded before it; nullptr (stopped) when it is not the one
  // the program makes. sent/sentSize: the program's report, compared byte for byte.
  const TraceEvent* ProgramStep(std::unique_lock<std::mutex>& lock, TraceEventKind kind, const std::string& product,
                                const std::uint8_t* sent, std::size_t sentSize) {
    changed.wait_for(lock, kReaderWait, [&] { return stopped || (!ReaderEventNext() && handling == 0); });
    if (stopped) return nullptr;
    const std::string sentText = Describe(kind, product, sent, sentSize);
    if (next >= events.size()) {
      StopLocked("replay stopped: the trace has ended; the program sent: " + sentText);
      NotifyStop(lock);
      return nullptr;
    }
    const TraceEvent& expected = events[next];
    std::string why;
    if (IsReaderEvent(expected)) {
      why = "; the reader did not take it";
    } else if (expected.kind != kind || (kind != TraceEventKind::Enumerate && expected.product != product)) {
      why = "";
    } else if (kind == TraceEventKind::Write) {
      const std::size_t common = std::min(sentSize, expected.bytes.size());
      const auto* firstDiff = std::mismatch(sent, sent + common, expected.bytes.begin()).first;
      const auto offset = static_cast<std::size_t>(firstDiff - sent);
      if (offset == common && sentSize == expected.bytes.size()) return Consume();
      why = "; first difference at offset " + std::to_string(offset);
    } else {
      return Consume();
    }
    StopLocked(Where() + ": expected " + Describe(expected) + "; the program sent: " + sentText + why);
    NotifyStop(lock);
    return nullptr;
  }

  const TraceEvent* Consume() {
    const TraceEvent* event = &events[next++];
    changed.notify_all();
    return event;
  }

  // After a report: let the reader take and handle what was recorded in answer,
  // as the device's answer would have come before the program looked.
  void AwaitReader(std::unique_lock<std::mutex>& lock) {
    changed.wait_for(lock, kReaderWait, [&] { return stopped || (!ReaderEventNext() && handling == 0); });
  }
};

namespace {

class ReplayDevice : public HidDevice {
 public:
  ReplayDevice(std::shared_ptr<ReplayScript> script, std::string product, HidAccess access)
      : script_(std::move(script)), product_(std::move(product)), access_(access) {}

  ~ReplayDevice() override {
    std::unique_lock lock(script_->mutex);
    ReleaseHandling();
    if (script_->stopped) return;
    // Reports the reader received but the program no longer took.
    while (script_->ReaderEventNext() && script_->events[script_->next].product == product_) ++script_->next;
    if (script_->ProgramStep(lock, TraceEventKind::Close, product_, nullptr, 0) != nullptr) {
      script_->changed.notify_all();
    }
  }

  HidAccess Access() const override { return access_; }
  std::size_t InputReportLength() const override { return kReportSize; }
  std::size_t OutputReportLength() const override { return kReportSize; }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    std::unique_lock lock(script_->mutex);
    const TraceEvent* event = script_->ProgramStep(lock, TraceEventKind::Write, product_, data, length);
    if (event == nullptr) {
      if (!lock.owns_lock()) lock.lock();  // a stop hands its line over unlocked
      AnswerStatusRequestAfterStop(data, length);
      return false;
    }
    const bool ok = event->ok;
    script_->AwaitReader(lock);
    return ok;
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    std::unique_lock lock(script_->mutex);
    const TraceEvent* event = script_->ProgramStep(lock, TraceEventKind::Get, product_, nullptr, 0);
    if (event == nullptr) return false;
    if (data != nullptr) {
      std::memset(data, 0, length);
      std::memcpy(data, event->bytes.data(), std::min(length, event->bytes.size()));
    }
    const bool ok = event->ok;
    script_->AwaitReader(lock);
    return ok;
  }

  ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) override {
    std::unique_lock lock(script_->mutex);
    ReleaseHandling();
    script_->changed.wait(lock, [&] {
      return cancelled_ || statusAfterStop_ ||
             (!script_->stopped && script_->ReaderEventNext() && script_->events[script_->next].product == product_);
    });
    if (cancelled_) return ReadStatus::Cancelled;
    if (statusAfterStop_) {
      statusAfterStop_ = false;
      const std::uint8_t status[] = {kModemReportByte0, kModemReportByte1, kModemStatusReport, 0, kRetryLimitStatus};
      const std::size_t n = std::min(capacity, sizeof status);
      if (data != nullptr) std::memcpy(data, status, n);
      if (received != nullptr) *received = n;
      return ReadStatus::Report;
    }
    const TraceEvent& event = *script_->Consume();
    if (event.kind == TraceEventKind::Gone) return ReadStatus::Failed;
    const std::size_t n = std::min(capacity, event.bytes.size());
    if (data != nullptr && n > 0) std::memcpy(data, event.bytes.data(), n);
    if (received != nullptr) *received = n;
    ++script_->handling;
    handling_ = true;
    return ReadStatus::Report;
  }

  void CancelRead() override {
    std::lock_guard lock(script_->mutex);
    cancelled_ = true;
    ReleaseHandling();
    script_->changed.notify_all();
  }

 private:
  static constexpr std::uint8_t kRetryLimitStatus = nrf::kStatusRetryLimit | nrf::kStatusRxFifoEmpty;

  // After a stop the modem's transmissions all fail: a status request is
  // answered "retry limit reached", so a radio send gives up after its
  // attempts without waiting out each one, and the operation ends with its
  // own failure lines. Receive polls get nothing.
  void AnswerStatusRequestAfterStop(const std::uint8_t* data, std::size_t length) {
    if (!script_->stopped || data == nullptr || length <= kModemKindOffset ||
        data[kModemKindOffset] != static_cast<std::uint8_t>(ModemKind::ReadStatus)) {
      return;
    }
    if (product_.rfind(kModemProductPrefix, 0) != 0) return;
    statusAfterStop_ = true;
    script_->changed.notify_all();
  }

  // The reader is back (or gone): the report it was handed has been handled.
  void ReleaseHandling() {
    if (!handling_) return;
    handling_ = false;
    --script_->handling;
    script_->changed.notify_all();
  }

  std::shared_ptr<ReplayScript> script_;
  std::string product_;
  HidAccess access_;
  bool cancelled_ = false;  // under the script's lock
  bool statusAfterStop_ = false;  // under the script's lock
  bool handling_ = false;   // under the script's lock
};

}  // namespace

std::unique_ptr<ReplayBackend> ReplayBackend::Load(const std::string& path, std::string* error) {
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open the trace " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::string why;
  std::optional<ParsedTrace> trace = ParseTrace(in, &why);
  if (!trace) {
    if (error) *error = "trace " + path + ": " + why;
    return nullptr;
  }
  return std::make_unique<ReplayBackend>(std::move(*trace));
}

ReplayBackend::ReplayBackend(ParsedTrace trace) : script_(std::make_shared<ReplayScript>()) {
  script_->events = std::move(trace.events);
}

ReplayBackend::~ReplayBackend() {
  // A program that ends before its trace did less than the recorded run.
  std::unique_lock lock(script_->mutex);
  if (script_->stopped) return;
  std::size_t at = script_->next;
  while (at < script_->events.size() && IsReaderEvent(script_->events[at])) ++at;
  if (at == script_->events.size()) return;
  script_->next = at;
  script_->StopLocked(script_->Where() + ": the program ended here; the trace goes on with " +
                      Describe(script_->events[at]));
  script_->NotifyStop(lock);
}

std::vector<HidDeviceInfo> ReplayBackend::Enumerate() {
  std::unique_lock lock(script_->mutex);
  const TraceEvent* event = script_->ProgramStep(lock, TraceEventKind::Enumerate, "", nullptr, 0);
  return event != nullptr ? event->devices : std::vector<HidDeviceInfo>{};
}

std::unique_ptr<HidDevice> ReplayBackend::Open(const std::string& path, std::string* error) {
  std::unique_lock lock(script_->mutex);
  // The product is the recorded one when the path is; a different path is a mismatch.
  std::string product;
  if (script_->next < script_->events.size()) product = script_->events[script_->next].product;
  const std::size_t at = script_->next;
  const TraceEvent* event = script_->ProgramStep(lock, TraceEventKind::Open, product, nullptr, 0);
  if (event != nullptr && event->path != path) {
    script_->next = at;
    script_->StopLocked(script_->Where() + ": expected open of " + event->path + "; the program opened " + path);
    script_->NotifyStop(lock);
    event = nullptr;
  }
  if (event == nullptr || !event->access) {
    if (error) *error = event == nullptr ? "replay stopped" : "the open failed when the trace was recorded";
    return nullptr;
  }
  return std::make_unique<ReplayDevice>(script_, event->product, *event->access);
}

void ReplayBackend::SetOnStop(std::function<void(const std::string& line)> onStop) {
  std::lock_guard lock(script_->mutex);
  script_->onStop = std::move(onStop);
}

bool ReplayBackend::Stopped() const {
  std::lock_guard lock(script_->mutex);
  return script_->stopped;
}

std::string ReplayBackend::StopLine() const {
  std::lock_guard lock(script_->mutex);
  return script_->stopLine;
}

std::size_t ReplayBackend::ProgramEventsLeft() const {
  std::lock_guard lock(script_->mutex);
  return static_cast<std::size_t>(std::count_if(script_->events.begin() + static_cast<std::ptrdiff_t>(script_->next),
                                                script_->events.end(),
                                                [](const TraceEvent& e) { return !IsReaderEvent(e); }));
}

}  // namespace t4700
