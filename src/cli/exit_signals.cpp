#include "cli/exit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ops/file_io.h"

namespace t4700::cli {
namespace {

// A signal handler reaches no object: what it needs is registered here.
std::atomic<const InterruptNote*> currentNote{nullptr};
std::atomic<int> logFd{-1};
std::atomic<const std::atomic<bool>*> logLineOpen{nullptr};

struct sigaction previousInt {};
struct sigaction previousTerm {};

void WriteText(int fd, const char* text) {
  ssize_t ignored = ::write(fd, text, std::strlen(text));
  (void)ignored;
}

}  // namespace

extern "C" void EndOnSignal(int signalNumber) {
  const int savedErrno = errno;
  RemoveTemporariesInFlight();
  const int fd = logFd.load();
  const std::atomic<bool>* lineOpen = logLineOpen.load();
  if (fd >= 0 && lineOpen != nullptr && lineOpen->load()) WriteText(fd, "\n");
  if (const InterruptNote* note = currentNote.load()) {
    const bool ended = note->endSent != nullptr && note->endSent->load();
    WriteText(STDERR_FILENO, "\nt4700: ");
    WriteText(STDERR_FILENO, ended ? note->afterEnd : note->beforeEnd);
    WriteText(STDERR_FILENO, "\n");
  }
  errno = savedErrno;
  // End as the signal would have: the caller sees the signal in the exit status.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

EndOnSignals::EndOnSignals() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previousInt);
  ::sigaction(SIGTERM, &action, &previousTerm);
}

EndOnSignals::~EndOnSignals() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

ScopedInterruptNote::ScopedInterruptNote(const InterruptNote& note) { currentNote.store(&note); }
ScopedInterruptNote::~ScopedInterruptNote() { currentNote.store(nullptr); }

void SetLogFileForSignals(int fd, const std::atomic<bool>* lineOpen) {
  logLineOpen.store(lineOpen);
  logFd.store(fd);
}

}  // namespace t4700::cli
