#pragma once
// A file written only at its end and without a buffer of ours (the command
// line's log file): what Write returns is with the system, and a signal
// handler can add the last bytes. append_file_posix.cpp and
// append_file_win.cpp answer it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace t4700::platform {

class AppendFile {
 public:
  // Opens the file at utf8Path, made when missing; nullptr with *reason (such
  // as "No such file or directory") when it cannot be. A FIFO nobody reads is
  // refused instead of waited for.
  static std::unique_ptr<AppendFile> Open(const std::string& utf8Path, std::string* reason);
  ~AppendFile();  // closes the file if Close did not
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // All of bytes, or false with *reason.
  bool Write(std::string_view bytes, std::string* reason);
  // A failed close may be the first news of a failed write; false with *reason.
  bool Close(std::string* reason);
  // From inside a signal handler: one attempt, no allocation, failures ignored.
  void WriteInHandler(const char* text) const noexcept;

 private:
  explicit AppendFile(std::intptr_t native) : native_(native) {}
  std::intptr_t native_;  // the file descriptor, or the HANDLE
};

}  // namespace t4700::platform
