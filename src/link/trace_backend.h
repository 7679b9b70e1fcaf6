#pragma once
// The trace layer: a HidBackend that wraps another and writes every event at
// the seam (enumeration, open, close, output report, input-report fetch,
// reader's input report) as one line of a trace file. Off, it costs one
// atomic load per call; the command line leaves it out altogether.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "link/hid_backend.h"
#include "link/trace_format.h"

namespace t4700 {

// The log line that says a trace has started and what it holds.
std::string TraceStartedLine(const std::string& path);

// Where the lines go: a file created for the owner only (it holds the unit's
// settings), written and flushed line by line so a crash keeps what came before.
class TraceRecorder {
 public:
  // nullptr with *error (one line naming the file) when the file cannot be created.
  static std::unique_ptr<TraceRecorder> Create(const std::string& path, std::string_view headerLine,
                                               std::string* error);
  // Into an open stream the caller keeps (benchmarks, tests).
  explicit TraceRecorder(std::FILE* stream, bool owned = false);
  ~TraceRecorder();
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // Held across a call into the device, so a report the reader receives in
  // answer is written after the report that caused it.
  std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
  // Numbers, stamps and writes one event; the caller holds Lock().
  void RecordLocked(TraceEvent event);
  void Record(TraceEvent event);
  // false once a write to the file failed (disk full); the trace then stops growing.
  bool Healthy() const { return healthy_.load(); }

 private:
  std::mutex mutex_;
  std::FILE* stream_;
  bool owned_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::size_t nextSeq_ = 1;
  std::atomic<bool> healthy_{true};
};

// Turns a trace on and off while devices are open (the window's menu item).
class TraceSwitch {
 public:
  std::shared_ptr<TraceRecorder> Current() const {
    if (!on_.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard lock(mutex_);
    return recorder_;
  }
  void Start(std::shared_ptr<TraceRecorder> recorder);
  void Stop();
  bool On() const { return on_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> on_{false};
  mutable std::mutex mutex_;
  std::shared_ptr<TraceRecorder> recorder_;
};

class TraceBackend : public HidBackend {
 public:
  TraceBackend(std::unique_ptr<HidBackend> inner, std::shared_ptr<TraceSwitch> traceSwitch);

  std::vector<HidDeviceInfo> Enumerate() override;
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) override;
  // Asked of the inner backend and not traced: only the program's opens are.
  bool CanOpen(const std::string& path, std::string* reason) override { return inner_->CanOpen(path, reason); }

  TraceSwitch& Switch() { return *switch_; }
  HidBackend& Inner() { return *inner_; }

 private:
  std::unique_ptr<HidBackend> inner_;
  std::shared_ptr<TraceSwitch> switch_;
  std::mutex productsMutex_;
  std::map<std::string, std::string> productOfPath_;  // from the last enumeration
};

}  // namespace t4700
