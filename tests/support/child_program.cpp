#include "support/child_program.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/utf8_path.h"

namespace t4700::test {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ChildProgram::Out() const { return ReadText(folder_ / "out.txt"); }
std::string ChildProgram::Err() const { return ReadText(folder_ / "err.txt"); }

#ifdef _WIN32

namespace {

constexpr DWORD kKilledExitCode = 0xDEAD;

HANDLE InheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The test's own process shares the console and is told of each Ctrl-C too.
BOOL WINAPI IgnoreInterrupt(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

}  // namespace

bool ChildProgram::CanInterrupt() { return ::GetConsoleWindow() != nullptr; }
std::vector<Stop> ChildProgram::Stops() { return {Stop::Interrupt, Stop::Kill}; }

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& folder)
    : folder_(folder), started_(std::chrono::steady_clock::now()) {
  std::wstring commandLine = L"\"" + platform::PathFromUtf8(program).make_preferred().native() + L"\"";
  for (const std::string& arg : args) commandLine += L" \"" + platform::PathFromUtf8(arg).native() + L"\"";
  HANDLE out = InheritableFile(folder / "out.txt");
  HANDLE err = InheritableFile(folder / "err.txt");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  ::SetConsoleCtrlHandler(IgnoreInterrupt, TRUE);
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = static_cast<long>(info.dwProcessId);
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
}

ChildProgram::~ChildProgram() {
  Wait();
  if (process_ != nullptr) ::CloseHandle(process_);
  ::SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
}

void ChildProgram::Send(Stop stop) {
  if (process_ == nullptr) return;
  if (stop == Stop::Kill) {
    ::TerminateProcess(process_, kKilledExitCode);
  } else {
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);  // to every process of the console
  }
}

void ChildProgram::Wait() {
  if (waited_ || process_ == nullptr) return;
  ::WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  status_ = code;
  waited_ = true;
}

bool ChildProgram::Succeeded() const { return waited_ && status_ == 0; }

bool ChildProgram::EndedBy(Stop stop) const {
  if (!waited_) return false;
  return status_ == (stop == Stop::Kill ? kKilledExitCode : static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
}

std::string ChildProgram::Ending() const {
  if (process_ == nullptr) return "not started";
  char text[32];
  std::snprintf(text, sizeof text, "exit code 0x%lX", status_);
  return text;
}

#else

namespace {

int SignalOf(Stop stop) {
  switch (stop) {
    case Stop::Interrupt: return SIGINT;
    case Stop::Terminate: return SIGTERM;
    case Stop::Kill: break;
  }
  return SIGKILL;
}

}  // namespace

bool ChildProgram::CanInterrupt() { return true; }
std::vector<Stop> ChildProgram::Stops() { return {Stop::Interrupt, Stop::Terminate, Stop::Kill}; }

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& folder)
    : folder_(folder), started_(std::chrono::steady_clock::now()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  id_ = pid;
}

ChildProgram::~ChildProgram() { Wait(); }

void ChildProgram::Send(Stop stop) {
  if (id_ > 0) ::kill(static_cast<pid_t>(id_), SignalOf(stop));
}

void ChildProgram::Wait() {
  if (waited_ || id_ <= 0) return;
  int status = 0;
  ::waitpid(static_cast<pid_t>(id_), &status, 0);
  status_ = static_cast<unsigned long>(status);
  waited_ = true;
}

bool ChildProgram::Succeeded() const {
  const int status = static_cast<int>(status_);
  return waited_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ChildProgram::EndedBy(Stop stop) const {
  const int status = static_cast<int>(status_);
  return waited_ && WIFSIGNALED(status) && WTERMSIG(status) == SignalOf(stop);
}

std::string ChildProgram::Ending() const { return "wait status " + std::to_string(status_); }

#endif

}  // namespace t4700::test
