#include "cli/log_file_host.h"

#include <ctime>
#include <iostream>

#include "cli/exit_signals.h"
#include "platform/system.h"

namespace t4700::cli {
namespace {

std::string Stamp(std::chrono::system_clock::time_point now) {
  const std::tm local = platform::LocalTime(std::chrono::system_clock::to_time_t(now));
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
  std::string reason;
  std::unique_ptr<platform::AppendFile> file = platform::AppendFile::Open(path, &reason);
  if (!file) {
    *error = "cannot open log file " + path + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<LogFileHost> host(new LogFileHost(inner, std::move(file), path, failed, err));
  SetLogFileForSignals(host->file_.get(), &host->lineOpen_);
  return host;
}

LogFileHost::~LogFileHost() {
  std::lock_guard lock(mutex_);
  SetLogFileForSignals(nullptr, nullptr);
  if (lineOpen_.load()) Write("\n");
  std::string reason;
  if (!file_->Close(&reason) && !writeFailed_) Fail(reason);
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
  std::string reason;
  if (!file_->Write(text, &reason)) Fail(reason);
}

void LogFileHost::Fail(const std::string& reason) {
  writeFailed_ = true;
  err_ << "t4700: cannot write log file " << path_ << ": " << reason << '\n' << std::flush;
  if (failed_ != nullptr) *failed_ = true;
}

}  // namespace t4700::cli
