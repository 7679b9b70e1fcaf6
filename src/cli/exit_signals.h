#pragma once
// How a command ends on SIGINT or SIGTERM (Windows: Ctrl-C, Ctrl-Break, the
// console closed): no temporary of a save is left, the log file's last line
// is ended, and a device write cut short says what the unit may now hold.
// Then the process ends as the signal would end it.
#include <atomic>

namespace t4700::platform {
class AppendFile;
}

namespace t4700::cli {

// What an interrupted device write leaves in the unit, before and after the
// transfer's final EndUpload went out (static texts: a signal handler prints them).
struct InterruptNote {
  const char* beforeEnd;
  const char* afterEnd;
  const std::atomic<bool>* endSent;
};

// Ends the program so on those signals while it lives; restores what was there.
class EndOnSignals {
 public:
  EndOnSignals();
  ~EndOnSignals();
  EndOnSignals(const EndOnSignals&) = delete;
  EndOnSignals& operator=(const EndOnSignals&) = delete;
};

// The note the handler prints while it is set.
class ScopedInterruptNote {
 public:
  explicit ScopedInterruptNote(const InterruptNote& note);
  ~ScopedInterruptNote();
  ScopedInterruptNote(const ScopedInterruptNote&) = delete;
  ScopedInterruptNote& operator=(const ScopedInterruptNote&) = delete;
};

// The log file whose open line the handler ends; nullptr when there is none.
void SetLogFileForSignals(const platform::AppendFile* file, const std::atomic<bool>* lineOpen);

}  // namespace t4700::cli
