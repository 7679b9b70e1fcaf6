#include "cli/log_file_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

#include "cli/exit_signals.h"

namespace t4700::cli {
namespace {

std::string Stamp(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return text;
}

}  // namespace

std::unique_ptr<LogFileHost> LogFileHost::Open(Host& inner, const std::string& path, std::string* error,
                                               bool* failed) {
  return Open(inner, path, error, failed, std::cerr);
}

std::unique_ptr<LogFileHost> LogFileHost::Open(Host& inner, const std::string& path, std::string* error,
                                               bool* failed, std::ostream& err) {
  // Non-blocking open: a FIFO that nobody reads is refused instead of waited for.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = "cannot open log file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<LogFileHost> host(new LogFileHost(inner, fd, path, failed, err));
  SetLogFileForSignals(fd, &host->lineOpen_);
  return host;
}

LogFileHost::~LogFileHost() {
  std::lock_guard lock(mutex_);
  SetLogFileForSignals(-1, nullptr);
  if (lineOpen_.load()) Write("\n");
  if (::close(fd_) != 0 && !writeFailed_) {
    writeFailed_ = true;
    err_ << "t4700: cannot write log file " << path_ << ": " << std::strerror(errno) << '\n' << std::flush;
    if (failed_ != nullptr) *failed_ = true;
  }
}

void LogFileHost::Log(std::string_view utf8Line) {
  inner_.Log(utf8Line);
  std::lock_guard lock(mutex_);
  std::string text = lineOpen_.load() ? "\n" : "";
  text += Stamp(inner_.Now());
  text += utf8Line;
  Write(text);
  lineOpen_.store(true);
}

void LogFileHost::AppendToLastLine(std::string_view utf8Text) {
  inner_.AppendToLastLine(utf8Text);
  std::lock_guard lock(mutex_);
  std::string text = lineOpen_.load() ? "" : Stamp(inner_.Now());
  text += utf8Text;
  Write(text);
  lineOpen_.store(true);
}

void LogFileHost::Write(const std::string& text) {
  if (writeFailed_) return;  // the file is incomplete from here on; said once
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      writeFailed_ = true;
      err_ << "t4700: cannot write log file " << path_ << ": " << std::strerror(written < 0 ? errno : EIO) << '\n'
           << std::flush;
      if (failed_ != nullptr) *failed_ = true;
      return;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace t4700::cli
