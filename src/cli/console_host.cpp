/*
 * Implements the command line's Host over two streams: log lines go to out, and the transfer bar
 * goes to err. One mutex guards both, because Log may arrive from another thread. Two flags
 * remember whether a log line or the bar is still open without its newline. Log closes both before
 * writing, and the bar closes an open log line before drawing, so neither ends up inside the
 * other. Only the transfer bar is drawn, and only when drawProgress is set; the radio bar merely
 * stores its values.
 */
#include "cli/console_host.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>

#include "platform/system.h"

namespace t4700::cli {
namespace {

// With range 0..200 at position 50, done is 50, percent is 25 and filled is 50*40/200 = 10, so the
// bar shows 10 '#' and 30 '.'.
constexpr int kBarWidth = 40;

}  // namespace

ConsoleHost::ConsoleHost() : ConsoleHost(std::cout, std::cerr, platform::StderrIsTerminal()) {}

ConsoleHost::ConsoleHost(std::ostream& out, std::ostream& err, bool drawProgress)
    : out_(out), err_(err), drawProgress_(drawProgress) {}

ConsoleHost::~ConsoleHost() {
  // Only a handler this host installed is removed.
  if (catchingInterrupt_) platform::StopCatchingInterrupt();
  Finish();
}

void ConsoleHost::CatchInterrupt() {
  catchingInterrupt_ = true;
  // The platform handler sets breakRequested_, which TakeBreakRequest reads and clears in one
  // exchange.
  platform::CatchInterrupt(&breakRequested_);
}

void ConsoleHost::Finish() {
  std::lock_guard lock(mutex_);
  CloseOpenLines();
}

void ConsoleHost::CloseOpenLines() {
  if (barOpen_) {
    err_ << '\n' << std::flush;
    barOpen_ = false;
  }
  if (logLineOpen_) {
    out_ << '\n' << std::flush;
    logLineOpen_ = false;
  }
}

void ConsoleHost::Log(std::string_view utf8Line) {
  std::lock_guard lock(mutex_);
  CloseOpenLines();
  out_ << utf8Line << std::flush;
  logLineOpen_ = true;
}

// Unlike Log, this leaves an open bar as it is and does not close anything; the log line stays
// marked open.
void ConsoleHost::AppendToLastLine(std::string_view utf8Text) {
  std::lock_guard lock(mutex_);
  out_ << utf8Text << std::flush;
  logLineOpen_ = true;
}

void ConsoleHost::SetProgressRange(ProgressBarId bar, int min, int max) {
  std::lock_guard lock(mutex_);
  Bar& b = BarFor(bar);
  b.min = min;
  b.max = max;
  // The reset forces the next position to be drawn even if it matches the last drawn one, e.g. a
  // new transfer that starts again at 0%.
  if (bar == ProgressBarId::Transfer) drawnFilled_ = drawnPercent_ = -1;
}

void ConsoleHost::SetProgressPosition(ProgressBarId bar, int position) {
  std::lock_guard lock(mutex_);
  BarFor(bar).position = position;
  if (bar == ProgressBarId::Transfer && drawProgress_) DrawTransferBar();
}

int ConsoleHost::ProgressPosition(ProgressBarId bar) const {
  std::lock_guard lock(mutex_);
  // Any id other than Radio reads the transfer bar, as BarFor does.
  return bar == ProgressBarId::Radio ? radio_.position : transfer_.position;
}

void ConsoleHost::DrawTransferBar() {
  const Bar& b = transfer_;
  // Worked in long long so that neither max - min nor done * 100 can overflow int at extreme
  // ranges.
  long long span = static_cast<long long>(b.max) - b.min;
  long long done = static_cast<long long>(b.position) - b.min;
  // An empty or reversed range counts as finished: the bar is drawn full at 100%.
  if (span <= 0) {
    span = 1;
    done = 1;
  }
  if (done < 0) done = 0;
  if (done > span) done = span;
  const int percent = static_cast<int>(done * 100 / span);
  const int filled = static_cast<int>(done * kBarWidth / span);
  // Redraw only on a visible change, and never a finished bar a second time.
  if (filled == drawnFilled_ && percent == drawnPercent_ && (barOpen_ || percent == 100)) return;

  if (logLineOpen_) {  // the bar gets a line of its own
    out_ << '\n' << std::flush;
    logLineOpen_ = false;
  }
  std::string line = "\r[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  line += "] ";
  std::string number = std::to_string(percent);
  // Pads the number to three characters: 7 becomes "  7%", and 100 becomes "100%".
  line.append(3 - std::min<std::size_t>(3, number.size()), ' ');
  line += number;
  line += '%';
  err_ << line << std::flush;
  barOpen_ = true;
  drawnFilled_ = filled;
  drawnPercent_ = percent;
  if (done == span) CloseOpenLines();  // finished: the next output starts a fresh line
}

// Blocks the calling thread; ProcessEvents does nothing, so nothing else runs here while it waits.
void ConsoleHost::Pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace t4700::cli
