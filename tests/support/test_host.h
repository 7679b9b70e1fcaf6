#pragma once
// A Host for tests: records log lines, progress, channel captions, timers and
// menu changes. Pause only yields, so protocol bounds cost nothing in real
// time; the paused time is added up instead. Against a device that answers on
// its own time (the simulator), SetRealPauses(true) makes Pause sleep.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/host.h"

namespace t4700::test {

class TestHost : public Host {
 public:
  struct Progress {
    int min = 0;
    int max = 100;
    int position = 0;
  };

  // Host
  void Log(std::string_view utf8Line) override;
  void AppendToLastLine(std::string_view utf8Text) override;
  void SetProgressRange(ProgressBarId bar, int min, int max) override;
  void SetProgressPosition(ProgressBarId bar, int position) override;
  int ProgressPosition(ProgressBarId bar) const override;
  void SetChannelCaption(std::string_view text) override;
  void ProcessEvents() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool TakeBreakRequest() override;
  void EnableMenus(bool connected) override;
  void SetTimerActive(TimerId timer, bool active) override;
  std::chrono::system_clock::time_point Now() const override;
  // Moves only with Pause: time limits of waits cost no real time.
  std::chrono::steady_clock::time_point SteadyNow() const override {
    return std::chrono::steady_clock::time_point{} + PausedTotal();
  }

  // What was recorded.
  std::vector<std::string> Lines() const;
  std::string Transcript() const;  // the lines, each ended by '\n'
  bool HasLine(std::string_view line) const;
  void ClearLines();
  Progress ProgressOf(ProgressBarId bar) const;
  std::string ChannelCaption() const;
  std::vector<bool> EnableMenusCalls() const;
  bool TimerActive(TimerId timer) const;
  std::chrono::milliseconds PausedTotal() const { return std::chrono::milliseconds(pausedMs_.load()); }
  int ProcessEventsCount() const { return processEventsCount_.load(); }

  // Steering.
  void RequestBreak() { breakRequested_ = true; }
  void SetRealPauses(bool real) { realPauses_ = real; }
  void SetNow(std::chrono::system_clock::time_point now);
  // Runs inside every ProcessEvents call (on the calling thread).
  void OnProcessEvents(std::function<void()> hook);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::map<ProgressBarId, Progress> progress_;
  std::string channelCaption_ = "???";
  std::vector<bool> enableMenusCalls_;
  std::map<TimerId, bool> timers_;
  std::optional<std::chrono::system_clock::time_point> now_;
  std::function<void()> processEventsHook_;
  std::atomic<long long> pausedMs_{0};
  std::atomic<int> processEventsCount_{0};
  std::atomic<bool> breakRequested_{false};
  std::atomic<bool> realPauses_{false};
};

}  // namespace t4700::test
