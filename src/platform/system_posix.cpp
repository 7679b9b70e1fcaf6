#include "platform/system.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace t4700::platform {
namespace {

// A signal handler can reach no object; lock-free atomics are safe inside one.
std::atomic<BeforeEnd> beforeEnd{nullptr};
std::atomic<std::atomic<bool>*> interruptTarget{nullptr};
struct sigaction previousInt {};
struct sigaction previousTerm {};
struct sigaction previousInterrupt {};
bool catchingInterrupt = false;

extern "C" void OnEndingSignal(int signalNumber) {
  const int savedErrno = errno;
  if (BeforeEnd last = beforeEnd.load()) last();
  errno = savedErrno;
  // End as the signal would have: the caller sees the signal in the exit status.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void Install(int signalNumber, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, previous);
}

extern "C" void OnConsoleInterrupt(int) {
  if (std::atomic<bool>* target = interruptTarget.load()) target->store(true);
  WriteToStderrInHandler("\nBreak requested; Ctrl-C again to quit.\n");
  // The second Ctrl-C ends the command the way every signal does.
  Install(SIGINT, OnEndingSignal, nullptr);
}

}  // namespace

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

std::string ProgramPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

bool CanCreateFilesIn(const std::filesystem::path& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

std::optional<std::filesystem::path> UserConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".config";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> UserDataFolder() {
  // A relative XDG_DATA_HOME is not meant to be used.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::nullopt;
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void UseUtf8Console() {}

void EndOnSignals(BeforeEnd last) {
  beforeEnd.store(last);
  Install(SIGINT, OnEndingSignal, &previousInt);
  Install(SIGTERM, OnEndingSignal, &previousTerm);
}

void StopEndingOnSignals() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  beforeEnd.store(nullptr);
}

void CatchInterrupt(std::atomic<bool>* target) {
  interruptTarget.store(target);
  if (catchingInterrupt) return;  // what to restore is noted already
  catchingInterrupt = true;
  Install(SIGINT, OnConsoleInterrupt, &previousInterrupt);
}

void StopCatchingInterrupt() {
  if (catchingInterrupt) ::sigaction(SIGINT, &previousInterrupt, nullptr);
  catchingInterrupt = false;
  interruptTarget.store(nullptr);
}

void WriteToStderrInHandler(const char* text) noexcept {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

}  // namespace t4700::platform
