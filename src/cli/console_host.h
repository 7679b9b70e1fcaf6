#pragma once
// The command line's Host: log lines on stdout (the same texts as the window's
// log), the transfer progress bar on stderr, Ctrl-C as the Break button.
#include <atomic>
#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string_view>

#include "link/host.h"

namespace t4700::cli {

class ConsoleHost : public Host {
 public:
  // drawProgress: draw the transfer bar on err (by default only when stderr is
  // a terminal, so redirected output stays free of carriage returns).
  ConsoleHost();
  ConsoleHost(std::ostream& out, std::ostream& err, bool drawProgress);
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;
  ~ConsoleHost() override;

  // A log line stays open so that AppendToLastLine can extend it; Finish ends
  // the open line and the open progress bar. The destructor calls it too.
  void Finish();

  // From now until destruction, the first Ctrl-C requests a Break; a second one
  // ends the program as every ending signal does (most operations never look at Break).
  void CatchInterrupt();
  void RequestBreak() { breakRequested_.store(true); }

  void Log(std::string_view utf8Line) override;
  void AppendToLastLine(std::string_view utf8Text) override;
  void SetProgressRange(ProgressBarId bar, int min, int max) override;
  void SetProgressPosition(ProgressBarId bar, int position) override;
  int ProgressPosition(ProgressBarId bar) const override;
  void SetChannelCaption(std::string_view) override {}
  void ProcessEvents() override {}
  void Pause(std::chrono::milliseconds duration) override;
  bool TakeBreakRequest() override { return breakRequested_.exchange(false); }
  void EnableMenus(bool) override {}
  void SetTimerActive(TimerId, bool) override {}

 private:
  struct Bar {
    int min = 0;
    int max = 100;
    int position = 0;
  };
  Bar& BarFor(ProgressBarId id) { return id == ProgressBarId::Radio ? radio_ : transfer_; }
  void DrawTransferBar();         // caller holds mutex_
  void CloseOpenLines();          // caller holds mutex_

  std::ostream& out_;
  std::ostream& err_;
  const bool drawProgress_;
  mutable std::mutex mutex_;      // Log may come from the reader thread
  bool logLineOpen_ = false;
  bool barOpen_ = false;
  int drawnFilled_ = -1;          // what the bar shows now, to redraw only on change
  int drawnPercent_ = -1;
  Bar radio_;
  Bar transfer_;
  std::atomic<bool> breakRequested_{false};
  bool catchingInterrupt_ = false;
};

}  // namespace t4700::cli
