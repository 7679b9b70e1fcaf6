// The trace layer and replay at the seam below THidLink: the file format
// (lines written, bad files refused with one line), the recorder's file, and
// a replay's order and its stop line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/hid_link.h"
#include "link/replay_backend.h"
#include "link/trace_backend.h"
#include "link/trace_format.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;

std::string Report(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2 = 0) {
  std::vector<std::uint8_t> bytes(64, 0);
  bytes[0] = b0;
  bytes[1] = b1;
  bytes[2] = b2;
  return HexBytes(bytes.data(), bytes.size());
}

constexpr char kModem[] = "\"USBQRT-3         \"";

// A trace of a radio exchange: two status requests, each answered by the reader.
std::string RadioTrace() {
  std::ostringstream t;
  t << "T4700-TRACE 1 program=\"t\" link=\"radio\" backend=\"simulator\"\n"
    << "1 0.000 enum < 1 " << kModem << " \"p\"\n"
    << "2 0.100 open > " << kModem << " \"p\" rw\n"
    << "3 0.200 write > " << kModem << " ok " << Report(1, 2, 7) << "\n"
    << "4 0.300 read < " << kModem << " " << Report(7, 2, 7) << "\n"
    << "5 0.400 write > " << kModem << " ok " << Report(1, 2, 7) << "\n"
    << "6 0.500 read < " << kModem << " " << Report(7, 2, 7) << "\n"
    << "7 0.600 close > " << kModem << "\n";
  return t.str();
}

ParsedTrace Parse(const std::string& text) {
  std::istringstream in(text);
  std::string error;
  std::optional<ParsedTrace> trace = ParseTrace(in, &error);
  EXPECT_TRUE(trace) << error;
  return trace ? *trace : ParsedTrace{};
}

TEST(TraceFormat, LinesReadBackAsWritten) {
  TraceEvent write;
  write.kind = TraceEventKind::Write;
  write.timeMs = 12.3456;
  write.product = "USBQRT-3         ";
  write.bytes = {1, 1, 0xA0, 32, 0, 0x22};
  write.bytes.resize(64);
  const std::string line = FormatTraceLine(7, write);
  EXPECT_EQ(line.rfind("7 12.346 write > \"USBQRT-3         \" ok 01 01 a0 20 00 22 00", 0), 0u) << line;
  EXPECT_NE(line.find(" # W_TX_PAYLOAD command 0x22"), std::string::npos) << line;

  TraceEvent enumeration;
  enumeration.kind = TraceEventKind::Enumerate;
  enumeration.devices = {{"/dev/a \"1\"", "T-4700_CFG"}, {"\\\\?\\hid#1", "Блок"}};
  const std::string text = "T4700-TRACE 1\n" + FormatTraceLine(1, write) + "\n" + FormatTraceLine(2, enumeration) + "\n";
  const ParsedTrace trace = Parse(text);
  ASSERT_EQ(trace.events.size(), 2u);
  EXPECT_EQ(trace.events[0].bytes, write.bytes);
  EXPECT_EQ(trace.events[0].product, write.product);
  ASSERT_EQ(trace.events[1].devices.size(), 2u);
  EXPECT_EQ(trace.events[1].devices[0].path, "/dev/a \"1\"");
  EXPECT_EQ(trace.events[1].devices[1].path, "\\\\?\\hid#1");
  EXPECT_EQ(trace.events[1].devices[1].product, "Блок");
}

TEST(TraceFormat, ModemOperationsAreNamed) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    TraceEventKind kind;
    std::string note;
  };
  const std::vector<Case> cases = {
      {{1, 0, 1, 0, 0}, TraceEventKind::Write, "CE high"},
      {{1, 0, 0, 0, 0}, TraceEventKind::Write, "CE low"},
      {{1, 1, 0x25, 1, 0, 117}, TraceEventKind::Write, "RF_CH=0x75"},
      {{1, 1, 0x30, 5, 0, 0x71, 0x72, 0x73, 0x74, 0x75}, TraceEventKind::Write, "TX_ADDR=71 72 73 74 75"},
      {{1, 1, 0xE2, 0, 0}, TraceEventKind::Write, "FLUSH_RX"},
      {{1, 2, 7, 1, 0}, TraceEventKind::Write, "read STATUS"},
      {{7, 2, 0x07, 0, 0x2E}, TraceEventKind::Read, "STATUS 0x2e sent"},
      {{7, 2, 0x61, 0, 32, 0xA2}, TraceEventKind::Read, "payload of 32, code 0xa2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeReport(c.kind, "USBQRT-3         ", c.bytes.data(), c.bytes.size()), c.note);
  }
  const std::uint8_t reply[] = {1, 0x92};
  EXPECT_EQ(DescribeReport(TraceEventKind::Get, "T-4700_CFG", reply, 2), "reply 0x92");
}

TEST(TraceFormat, BadFilesGiveOneLineNamingTheLine) {
  const std::string head = "T4700-TRACE 1\n";
  const std::string write = "1 0.0 write > \"U\" ok 01 02\n";
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty", "", "the file is empty"},
      {"not a trace", "hello\n", "line 1: not a trace"},
      {"cut short", head + write + "2 0.1 write > \"U\" ok 01 0", "line 3: cut short"},
      {"bad hex", head + "1 0.0 write > \"U\" ok 01 zz\n", "line 2: bad hex byte 'zz'"},
      {"odd hex", head + "1 0.0 write > \"U\" ok 012\n", "line 2: bad hex byte '012'"},
      {"unknown event", head + "1 0.0 poke > \"U\" ok 01\n", "line 2: unknown event 'poke'"},
      {"wrong direction", head + "1 0.0 read > \"U\" 01\n", "line 2: wrong direction"},
      {"no bytes", head + "1 0.0 read < \"U\"\n", "line 2: a report needs its bytes"},
      {"unquoted product", head + "1 0.0 close > U\n", "line 2: the product string must be quoted"},
      {"open quote", head + "1 0.0 close > \"U\n", "line 2: a quoted string is not closed"},
      {"bad escape", head + "1 0.0 close > \"\\q\"\n", "line 2: bad escape"},
      {"count", head + "1 0.0 enum < 2 \"U\" \"p\"\n", "line 2: the device count does not match"},
      {"access", head + "1 0.0 open > \"U\" \"p\" all\n", "line 2: unknown access 'all'"},
      {"10 MB line", head + write + std::string(10 * 1024 * 1024, 'a') + "\n", "line 3: longer than 65536"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::string error;
    EXPECT_FALSE(ParseTrace(in, &error)) << c.name;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

TEST(TraceRecorder, FileIsTheOwnersAloneAndEndsEveryLine) {
  const fs::path path = fs::temp_directory_path() / ("t4700-trace-" + std::to_string(std::random_device{}()));
  std::ofstream(path) << "older, readable by all";
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  std::string error;
  {
    std::unique_ptr<TraceRecorder> recorder = TraceRecorder::Create(path.string(), TraceHeaderLine("v", "usb", "hid"), &error);
    ASSERT_TRUE(recorder) << error;
    TraceEvent close;
    close.kind = TraceEventKind::Close;
    close.product = "T-4700_CFG";
    recorder->Record(close);
    recorder->Record(close);
  }
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();  // Windows removes no open file
  const ParsedTrace trace = Parse(all);
  ASSERT_EQ(trace.events.size(), 2u);
  EXPECT_EQ(trace.events[1].seq, 2u);
  fs::remove(path);

  EXPECT_FALSE(TraceRecorder::Create("/nonexistent-dir/t.trace", "T4700-TRACE 1", &error));
  EXPECT_NE(error.find("/nonexistent-dir/t.trace"), std::string::npos) << error;
}

// A link over a replayed trace; the reader's reports are logged with the
// writes around them, so the order the program sees is visible.
struct ReplayRig {
  explicit ReplayRig(const std::string& text) {
    auto backend = std::make_unique<ReplayBackend>(Parse(text));
    replay = backend.get();
    replay->SetOnStop([this](const std::string& line) {
      std::lock_guard lock(mutex);
      stops.push_back(line);
    });
    link = std::make_unique<THidLink>(std::move(backend));
    link->OnAfterReceive = [this](const std::uint8_t* data, std::size_t) {
      std::lock_guard lock(mutex);
      seen.push_back("read " + std::to_string(data[0]));
    };
    link->RefreshDeviceList();
    link->SetDeviceIndex(0);
    link->SetActive(true);
  }
  bool Write(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    std::vector<std::uint8_t> report(64, 0);
    report[0] = b0;
    report[1] = b1;
    report[2] = b2;
    const bool ok = link->Write(report.data(), report.size());
    std::lock_guard lock(mutex);
    seen.push_back("written");
    return ok;
  }
  std::vector<std::string> Stops() {
    std::lock_guard lock(mutex);
    return stops;
  }

  ReplayBackend* replay = nullptr;
  std::mutex mutex;
  std::vector<std::string> seen;
  std::vector<std::string> stops;
  std::unique_ptr<THidLink> link;
};

TEST(Replay, ReaderReportsComeAfterTheirWriteAndBeforeItReturns) {
  ReplayRig rig(RadioTrace());
  ASSERT_TRUE(rig.link->Active());
  EXPECT_EQ(rig.link->DeviceList(), std::vector<std::string>{"USBQRT-3         "});
  EXPECT_TRUE(rig.Write(1, 2, 7));
  EXPECT_TRUE(rig.Write(1, 2, 7));
  rig.link->SetActive(false);
  EXPECT_EQ(rig.seen, (std::vector<std::string>{"read 7", "written", "read 7", "written"}));
  EXPECT_TRUE(rig.Stops().empty());
  EXPECT_EQ(rig.replay->ProgramEventsLeft(), 0u);
}

TEST(Replay, AnotherReportStopsWithEventExpectedSentAndOffset) {
  ReplayRig rig(RadioTrace());
  EXPECT_TRUE(rig.Write(1, 2, 7));
  EXPECT_FALSE(rig.Write(1, 2, 8));
  EXPECT_FALSE(rig.Write(1, 2, 7)) << "a stopped replay answers nothing more";
  const std::vector<std::string> stops = rig.Stops();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].rfind("replay stopped at event 5 (line 6): expected write", 0), 0u) << stops[0];
  EXPECT_NE(stops[0].find("the program sent: write \"USBQRT-3         \" 01 02 08 00"), std::string::npos) << stops[0];
  EXPECT_NE(stops[0].find("first difference at offset 2"), std::string::npos) << stops[0];
  EXPECT_EQ(stops[0].find('\n'), std::string::npos);
}

TEST(Replay, LeavingTheTraceEarlyOrLateStops) {
  {
    ReplayRig rig(RadioTrace());
    EXPECT_TRUE(rig.Write(1, 2, 7));
    rig.link.reset();  // closes where the trace holds another write
    ASSERT_EQ(rig.stops.size(), 1u);
    EXPECT_EQ(rig.stops[0].rfind("replay stopped at event 5 (line 6): expected write", 0), 0u) << rig.stops[0];
    EXPECT_NE(rig.stops[0].find("the program sent: close"), std::string::npos) << rig.stops[0];
  }
  {
    ReplayRig rig(RadioTrace() + "8 0.700 enum < 0\n");
    EXPECT_TRUE(rig.Write(1, 2, 7));
    EXPECT_TRUE(rig.Write(1, 2, 7));
    rig.link.reset();  // the program ends; the trace had a second look for devices
    ASSERT_EQ(rig.stops.size(), 1u);
    EXPECT_EQ(rig.stops[0], "replay stopped at event 8 (line 9): the program ended here; the trace goes on with enum");
  }
  const std::string text = RadioTrace();
  ReplayRig rig(text.substr(0, text.find("5 0.400")));
  EXPECT_TRUE(rig.Write(1, 2, 7));
  EXPECT_FALSE(rig.Write(1, 2, 7));
  ASSERT_EQ(rig.Stops().size(), 1u);
  EXPECT_EQ(rig.Stops()[0].rfind("replay stopped: the trace has ended", 0), 0u) << rig.Stops()[0];
}

TEST(Replay, StoppedReplayEndsARadioSendWithoutWaitingOutItsAttempts) {
  test::TestHost host;
  DeviceLink link(host, std::make_unique<ReplayBackend>(Parse(RadioTrace())));
  std::vector<std::string> stops;
  link.HidLink1().RefreshDeviceList();
  link.HidLink1().SetActive(true);
  link.State().RadioMode = true;
  CommandBlock block{};
  block[0] = 0x12;
  EXPECT_EQ(link.SendCommand(block), 1) << "the trace holds a status request, not a command";
  EXPECT_TRUE(host.HasLine("**************** ERROR: Не удается соединиться с базовым блоком! **********************"));
  // Attempts end at their "retry limit" status instead of all running their 200 passes of 1 ms.
  // How many passes an attempt takes before the reader hands the status over depends on the
  // scheduler, so only the whole wait is ruled out.
  EXPECT_LT(host.PausedTotal(), std::chrono::milliseconds(200 * 200));
}

}  // namespace
}  // namespace t4700
