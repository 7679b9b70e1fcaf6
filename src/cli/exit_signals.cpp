#include "cli/exit_signals.h"

#include "ops/file_io.h"
#include "platform/append_file.h"
#include "platform/system.h"

namespace t4700::cli {
namespace {

// A signal handler reaches no object: what it needs is registered here.
std::atomic<const InterruptNote*> currentNote{nullptr};
std::atomic<const platform::AppendFile*> logFile{nullptr};
std::atomic<const std::atomic<bool>*> logLineOpen{nullptr};

void BeforeEnd() noexcept {
  RemoveTemporariesInFlight();
  const platform::AppendFile* log = logFile.load();
  const std::atomic<bool>* lineOpen = logLineOpen.load();
  if (log != nullptr && lineOpen != nullptr && lineOpen->load()) log->WriteInHandler("\n");
  if (const InterruptNote* note = currentNote.load()) {
    const bool ended = note->endSent != nullptr && note->endSent->load();
    platform::WriteToStderrInHandler("\nt4700: ");
    platform::WriteToStderrInHandler(ended ? note->afterEnd : note->beforeEnd);
    platform::WriteToStderrInHandler("\n");
  }
}

}  // namespace

EndOnSignals::EndOnSignals() { platform::EndOnSignals(BeforeEnd); }
EndOnSignals::~EndOnSignals() { platform::StopEndingOnSignals(); }

ScopedInterruptNote::ScopedInterruptNote(const InterruptNote& note) { currentNote.store(&note); }
ScopedInterruptNote::~ScopedInterruptNote() { currentNote.store(nullptr); }

void SetLogFileForSignals(const platform::AppendFile* file, const std::atomic<bool>* lineOpen) {
  logLineOpen.store(lineOpen);
  logFile.store(file);
}

}  // namespace t4700::cli
