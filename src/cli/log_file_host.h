#pragma once
// A Host that passes everything on and also appends every log line, with its
// date and time, to a file (--log-file).
#include <atomic>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include "link/host.h"
#include "platform/append_file.h"

namespace t4700::cli {

class LogFileHost : public Host {
 public:
  // nullptr with *error when the file cannot be opened for appending. The
  // first write that fails is told on err once; *failed (when given) is set
  // then, so the command can end with a file error.
  static std::unique_ptr<LogFileHost> Open(Host& inner, const std::string& path, std::string* error,
                                           bool* failed = nullptr);
  static std::unique_ptr<LogFileHost> Open(Host& inner, const std::string& path, std::string* error,
                                           bool* failed, std::ostream& err);
  ~LogFileHost() override;  // ends the last line and closes the file

  void Log(std::string_view utf8Line) override;
  void AppendToLastLine(std::string_view utf8Text) override;
  void SetProgressRange(ProgressBarId bar, int min, int max) override { inner_.SetProgressRange(bar, min, max); }
  void SetProgressPosition(ProgressBarId bar, int position) override { inner_.SetProgressPosition(bar, position); }
  int ProgressPosition(ProgressBarId bar) const override { return inner_.ProgressPosition(bar); }
  void SetChannelCaption(std::string_view text) override { inner_.SetChannelCaption(text); }
  void ProcessEvents() override { inner_.ProcessEvents(); }
  void Pause(std::chrono::milliseconds duration) override { inner_.Pause(duration); }
  bool TakeBreakRequest() override { return inner_.TakeBreakRequest(); }
  void EnableMenus(bool connected) override { inner_.EnableMenus(connected); }
  void SetTimerActive(TimerId timer, bool active) override { inner_.SetTimerActive(timer, active); }
  std::chrono::system_clock::time_point Now() const override { return inner_.Now(); }
  std::chrono::steady_clock::time_point SteadyNow() const override { return inner_.SteadyNow(); }

 private:
  LogFileHost(Host& inner, std::unique_ptr<platform::AppendFile> file, std::string path, bool* failed,
              std::ostream& err)
      : inner_(inner), file_(std::move(file)), path_(std::move(path)), failed_(failed), err_(err) {}
  void Write(const std::string& text);  // caller holds mutex_
  void Fail(const std::string& reason);  // caller holds mutex_

  Host& inner_;
  std::mutex mutex_;  // Log may come from the reader thread
  std::unique_ptr<platform::AppendFile> file_;
  std::string path_;
  bool* failed_;
  std::ostream& err_;
  bool writeFailed_ = false;
  // Every line is written at once, its end when the next begins: a signal
  // that ends the program loses at most the line's end, which it writes.
  std::atomic<bool> lineOpen_{false};
};

}  // namespace t4700::cli
