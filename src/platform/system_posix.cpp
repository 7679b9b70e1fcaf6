#include "platform/system.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace t4700::platform {
namespace {

// A signal handler can reach no object; lock-free atomics are safe inside one.
std::atomic<std::atomic<bool>*> interruptTarget{nullptr};

extern "C" void OnConsoleInterrupt(int) {
  if (std::atomic<bool>* target = interruptTarget.load()) target->store(true);
  static constexpr char kNote[] = "\nBreak requested; Ctrl-C again to quit.\n";
  ssize_t ignored = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
  (void)ignored;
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

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void UseUtf8Console() {}

void CatchInterrupt(std::atomic<bool>* target) {
  interruptTarget.store(target);
  struct sigaction action {};
  action.sa_handler = OnConsoleInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the second Ctrl-C takes the default way out
  sigaction(SIGINT, &action, nullptr);
}

void StopCatchingInterrupt() {
  ::signal(SIGINT, SIG_DFL);
  interruptTarget.store(nullptr);
}

}  // namespace t4700::platform
