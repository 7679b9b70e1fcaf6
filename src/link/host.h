#pragma once
// What the core asks of whichever front end runs it (GUI window, command line, test).
#include <chrono>
#include <string_view>

namespace t4700 {

enum class ProgressBarId {
  Radio,     // ProgressBar2: radio send attempts of the current command
  Transfer,  // ProgressBar1: table transfers, uploads, DataLog
};

enum class TimerId {
  KeepAlive,   // Timer1, 90 s
  Monitoring,  // Timer2, 50 ms
};

class Host {
 public:
  virtual ~Host() = default;

  // One line at the end of the log. May be called from any thread.
  virtual void Log(std::string_view utf8Line) = 0;
  // Appends text to the last line of the log (the voice check's growing dots).
  virtual void AppendToLastLine(std::string_view utf8Text) = 0;

  virtual void SetProgressRange(ProgressBarId bar, int min, int max) = 0;
  virtual void SetProgressPosition(ProgressBarId bar, int position) = 0;
  virtual int ProgressPosition(ProgressBarId bar) const = 0;
  // Label1: the radio channel of the current command.
  virtual void SetChannelCaption(std::string_view text) = 0;

  // GUI: let the window run pending events. CLI and tests: usually nothing.
  virtual void ProcessEvents() = 0;
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // Reads and clears the Break request.
  virtual bool TakeBreakRequest() = 0;

  // Menu states after a connection change. May be called from the reader thread.
  virtual void EnableMenus(bool connected) = 0;
  virtual void SetTimerActive(TimerId timer, bool active) = 0;

  // Wall clock for the elapsed-time lines; tests may fake it.
  virtual std::chrono::system_clock::time_point Now() const { return std::chrono::system_clock::now(); }
  // Monotonic clock for the time limits of waits; tests let it move with their pauses.
  virtual std::chrono::steady_clock::time_point SteadyNow() const { return std::chrono::steady_clock::now(); }
};

}  // namespace t4700
