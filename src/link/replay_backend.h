#pragma once
// Replay of a recorded trace: a backend that presents the devices of the trace
// and answers the program with the recorded device side, in order. The first
// program report that differs from the recorded one stops the replay; from
// then on every call fails and the reader learns that the device has gone.
#include <functional>
#include <memory>
#include <string>

#include "link/hid_backend.h"
#include "link/trace_format.h"

namespace t4700 {

struct ReplayScript;

class ReplayBackend : public HidBackend {
 public:
  // nullptr with *error ("trace FILE: line N: ...") when the file cannot be read or parsed.
  static std::unique_ptr<ReplayBackend> Load(const std::string& path, std::string* error);
  explicit ReplayBackend(ParsedTrace trace);
  ~ReplayBackend() override;

  std::vector<HidDeviceInfo> Enumerate() override;
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error) override;
  // The trace holds the program's opens only; whether one fails is replayed there.
  bool CanOpen(const std::string&, std::string*) override { return true; }

  // Called once, on the thread that found it, with the line that says where
  // and how the program left the trace.
  void SetOnStop(std::function<void(const std::string& line)> onStop);
  bool Stopped() const;
  std::string StopLine() const;
  // Recorded program events not replayed yet (a replay that ends early leaves some).
  std::size_t ProgramEventsLeft() const;

 private:
  std::shared_ptr<ReplayScript> script_;
};

}  // namespace t4700
