#pragma once
// A program run as a child process, its stdout and stderr in files, stopped
// from outside the way a user or the system stops it.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace t4700::test {

// Ctrl-C (SIGINT), a request to end (SIGTERM; Windows has none a test can
// send) and a kill that no handler sees (SIGKILL; TerminateProcess).
enum class Stop { Interrupt, Terminate, Kill };

class ChildProgram {
 public:
  // Whether Stop::Interrupt can reach a child here. Windows sends Ctrl-C
  // through the console, which wine makes only for a terminal.
  static bool CanInterrupt();
  // The stops this platform can send.
  static std::vector<Stop> Stops();

  // Runs program with args; stdout and stderr go to out.txt and err.txt in folder.
  ChildProgram(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder);
  ~ChildProgram();  // waits for the child
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  void Send(Stop stop);
  void Wait();
  // After Wait: it ended with exit status 0; it ended as stop ends a program.
  bool Succeeded() const;
  bool EndedBy(Stop stop) const;
  std::string Ending() const;  // for failure messages

  long Id() const { return id_; }  // the process id, as the child sees its own
  std::chrono::steady_clock::duration Elapsed() const { return std::chrono::steady_clock::now() - started_; }
  std::string Out() const;
  std::string Err() const;

 private:
  std::filesystem::path folder_;
  std::chrono::steady_clock::time_point started_;
  long id_ = -1;
#ifdef _WIN32
  void* process_ = nullptr;  // the process handle
#endif
  bool waited_ = false;
  unsigned long status_ = 0;  // the wait status, or the exit code on Windows
};

}  // namespace t4700::test
