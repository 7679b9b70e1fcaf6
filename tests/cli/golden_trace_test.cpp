// Golden wire traces: every device operation over both links, recorded against
// the simulator with a fixed seed and kept in tests/traces. Each test records
// the operation again and compares the program's side with the golden file
// (a wire change shows up as a diff of that file), then replays the golden
// file through the same operation. scripts/regenerate-traces.sh rewrites the
// files on purpose (T4700_REGENERATE_TRACES=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "link/connection.h"
#include "link/replay_backend.h"
#include "link/trace_backend.h"
#include "ops/file_io.h"
#include "ops/session.h"
#include "sim/sim_backend.h"
#include "sim/sim_images.h"
#include "support/cli_run.h"
#include "support/firmware_fixtures.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;

constexpr char kSeedKnob[] = "seed=7";

using CoreRun = void (*)(Session& session, sim::SimWorld* world);

bool IsReaderEvent(const TraceEvent& e) { return e.kind == TraceEventKind::Read || e.kind == TraceEventKind::Gone; }

struct Scenario {
  std::string name;  // tests/traces/<name>.trace
  bool radio = false;
  std::string knobs;              // simulator knobs besides the seed
  std::vector<std::string> args;  // the command; {in} = input files, {out} = this run's output folder
  CoreRun core = nullptr;         // instead of a command: core calls the window makes
  bool manualClock = false;       // core runs: the simulator's time moves only when the run moves it
};

// Timer1 twice on a radio link, then leave.
void KeepAliveRun(Session& session, sim::SimWorld*) {
  ASSERT_TRUE(ConnectRadio(session.link));
  KeepAliveTick(session.link);
  KeepAliveTick(session.link);
  LeaveRadio(session.link);
  session.link.HidLink1().SetActive(false);
}

// Timer2's polls while the units broadcast: two service messages in 0.65 s.
void MonitoringRun(Session& session, sim::SimWorld* world) {
  ASSERT_TRUE(StartMonitoring(session.link, session.MsgChannelValue));
  for (int poll = 0; poll < 13; ++poll) {
    if (world != nullptr) world->AdvanceTime(std::chrono::milliseconds(kMonitoringPollPeriodMs));
    MonitoringPoll(session.link);
    // As the timer would, let the reader take what the poll brought.
    session.host.Pause(std::chrono::milliseconds(kMonitoringPollPeriodMs));
  }
  session.link.HidLink1().SetActive(false);
}

std::vector<Scenario> AllScenarios() {
  struct Command {
    std::string name;
    std::vector<std::string> args;
    std::string knobs;
  };
  const std::vector<Command> commands = {
      {"info", {"info"}, ""},
      {"read_table", {"read-table", "-o", "{out}/table.nld"}, ""},
      {"write_table", {"write-table", "--no-backup", "{in}/table.nld"}, ""},
      {"read_table2", {"read-table2", "-o", "{out}/table2.bin"}, ""},
      {"write_table2", {"write-table2", "--no-backup", "{in}/table2.bin"}, ""},
      {"reset", {"reset"}, ""},
      {"factory_defaults", {"factory-defaults"}, ""},
      {"datalog", {"datalog", "--dir", "{out}"}, ""},
      {"calibrate", {"calibrate", "1200"}, ""},
      {"goto_boot", {"goto-boot"}, ""},
      {"upload_firmware", {"upload-firmware", "{in}/firmware.pld"}, "boot"},
      {"upload_voice", {"upload-voice", "{in}/voice.bin"}, "voice-check-polls=0"},
      {"check_voice", {"check-voice"}, "voice-check-polls=0"},
      {"voice_info", {"voice-info"}, ""},
  };
  std::vector<Scenario> all;
  for (const bool radio : {false, true}) {
    for (const Command& c : commands) {
      all.push_back({(radio ? "radio_" : "usb_") + c.name, radio, c.knobs, c.args, nullptr, false});
    }
  }
  all.push_back({"radio_keep_alive", true, "", {}, KeepAliveRun, false});
  all.push_back({"radio_monitoring", true, "", {}, MonitoringRun, true});
  return all;
}

struct RunResult {
  int status = 0;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A modem report that only asks (a status request, a receive poll): how often
// the program repeats it before the answer arrives depends on the machine.
bool IsModemPoll(const TraceEvent& e) {
  return e.kind == TraceEventKind::Write && e.product.starts_with("USBQRT-3") && e.bytes.size() > 1 &&
         (e.bytes[1] == 2 || e.bytes[1] == 5);
}

// The program's side of a trace, one line per call, without numbers and
// times: what a change to the wire protocol changes. Repeats of a poll count once.
std::string ProgramSide(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string error;
  const std::optional<ParsedTrace> trace = ParseTrace(in, &error);
  if (!trace) return "unreadable trace: " + error;
  std::string side;
  const TraceEvent* previous = nullptr;
  for (const TraceEvent& e : trace->events) {
    if (IsModemPoll(e) && previous != nullptr && IsModemPoll(*previous) && previous->bytes == e.bytes) continue;
    if (!IsReaderEvent(e)) previous = &e;
    switch (e.kind) {
      case TraceEventKind::Read:
      case TraceEventKind::Gone: continue;
      case TraceEventKind::Enumerate: side += "enum\n"; continue;
      case TraceEventKind::Open: side += "open \"" + e.product + "\" " + e.path + "\n"; continue;
      case TraceEventKind::Close: side += "close \"" + e.product + "\"\n"; continue;
      case TraceEventKind::Get: side += "get \"" + e.product + "\"\n"; continue;
      case TraceEventKind::Write:
        side += "write \"" + e.product + "\" " + HexBytes(e.bytes.data(), e.bytes.size()) + "\n";
        continue;
    }
  }
  return side;
}

// Times of day and elapsed times differ from run to run. So does whether a
// unit that restarts is seen going away before the command closes the link.
std::string Comparable(const std::string& log) {
  static const std::regex kTime(R"(\b\d{1,2}:\d{2}:\d{2}\b)");
  static const std::regex kGone("Устройство отключено\\.\n");
  static const std::regex kLogFolder("Папка файлов DataLog: [^\n]*");  // record and replay write apart
  const std::string timeless = std::regex_replace(log, kTime, "hh:mm:ss");
  return std::regex_replace(std::regex_replace(timeless, kGone, ""), kLogFolder, "Папка файлов DataLog: DIR");
}

// Output without the line that announces the trace.
std::string WithoutTraceLine(const std::string& out) {
  const std::string announce = "Обмен с устройством записывается в файл ";
  std::istringstream lines(out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.rfind(announce, 0) != 0) kept += line + "\n";
  }
  return kept;
}

class GoldenTraceTest : public test::TempFolderTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    for (const char* sub : {"in", "record", "replay"}) fs::create_directories(folder_ / sub);
    WriteInputs();
  }

  void WriteInputs() {
    Write("in/table.nld", test::PatternBytes(716, 3));
    Write("in/table2.bin", test::PatternBytes(64, 5));
    const test::Bytes image = sim::SimFirmwareImage("03.01.00", 80);
    const sim::LoaderWords w = sim::LoaderWordsFor(image);
    Write("in/firmware.pld", test::MakePldPackage("03.01.00", "T-4700", {w.word32, w.word36, w.word40, w.word44}, image));
    Write("in/voice.bin", sim::SimVoiceFile("RU_v1.00", 48));
  }

  std::vector<std::string> CommandArgs(const Scenario& s, const std::string& run) const {
    std::vector<std::string> args{"--ini", (folder_ / "none.ini").string()};
    if (s.radio) args.push_back("--radio");
    for (std::string arg : s.args) {
      for (const auto& [key, value] : {std::pair<std::string, fs::path>{"{in}", folder_ / "in"},
                                       std::pair<std::string, fs::path>{"{out}", folder_ / run}}) {
        if (const std::size_t at = arg.find(key); at != std::string::npos) arg.replace(at, key.size(), value.string());
      }
      args.push_back(arg);
    }
    return args;
  }

  RunResult Record(const Scenario& s, const fs::path& trace) {
    if (s.core == nullptr) {
      std::vector<std::string> args = CommandArgs(s, "record");
      const std::string knobs = std::string(kSeedKnob) + (s.knobs.empty() ? "" : "," + s.knobs);
      args.insert(args.begin(), {"--simulate=" + knobs, "--trace", trace.string()});
      const test::CliResult r = test::RunCli(args);
      return {r.status, WithoutTraceLine(r.out), r.err};
    }
    sim::SimOptions options;
    options.seed = 7;
    options.manualClock = s.manualClock;
    auto simBackend = sim::MakeSimBackend(options);
    std::shared_ptr<sim::SimWorld> world = simBackend->SharedWorld();
    std::string error;
    std::shared_ptr<TraceRecorder> recorder =
        TraceRecorder::Create(trace.string(), TraceHeaderLine("t4700 tests", "radio", "simulator"), &error);
    EXPECT_TRUE(recorder) << error;
    auto traceSwitch = std::make_shared<TraceSwitch>();
    traceSwitch->Start(recorder);
    test::TestHost host;
    host.SetRealPauses(true);
    {
      Session session(host, std::make_unique<TraceBackend>(std::move(simBackend), traceSwitch));
      s.core(session, world.get());
    }
    return {0, host.Transcript(), ""};
  }

  RunResult Replay(const Scenario& s, const fs::path& trace) {
    if (s.core == nullptr) {
      std::vector<std::string> args = CommandArgs(s, "replay");
      args.insert(args.begin(), {"--replay", trace.string()});
      const test::CliResult r = test::RunCli(args);
      return {r.status, r.out, r.err};
    }
    std::string error;
    std::unique_ptr<ReplayBackend> replay = ReplayBackend::Load(trace.string(), &error);
    if (!replay) return {2, "", error};
    std::string stopLine;
    replay->SetOnStop([&stopLine](const std::string& line) { stopLine = line; });
    test::TestHost host;
    {
      Session session(host, std::move(replay));
      s.core(session, nullptr);
    }
    return {stopLine.empty() ? 0 : 1, host.Transcript(), stopLine};
  }
};

TEST_P(GoldenTraceTest, RecordsTheGoldenProgramSideAndReplays) {
  const Scenario& s = GetParam();
  const fs::path golden = fs::path(T4700_TRACES_DIR) / (s.name + ".trace");
  const fs::path recorded = folder_ / "recorded.trace";
  const RunResult recording = Record(s, recorded);
  ASSERT_EQ(recording.status, 0) << recording.out << recording.err;

  if (std::getenv("T4700_REGENERATE_TRACES") != nullptr) {
    fs::copy_file(recorded, golden, fs::copy_options::overwrite_existing);
    fs::permissions(golden, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: run scripts/regenerate-traces.sh";
  EXPECT_EQ(ProgramSide(recorded), ProgramSide(golden))
      << "the program's reports differ from " << golden << "; if that is meant, run scripts/regenerate-traces.sh";

  const RunResult replay = Replay(s, golden);
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.err, "");
  // Each run writes into its own folder, which its log may name.
  auto outFolderNamed = [this](std::string log, const char* run) {
    const std::string folder = (folder_ / run).string();
    for (std::size_t at; (at = log.find(folder)) != std::string::npos;) log.replace(at, folder.size(), "{out}");
    return Comparable(log);
  };
  EXPECT_EQ(outFolderNamed(replay.out, "replay"), outFolderNamed(recording.out, "record"));
  for (const auto& entry : fs::directory_iterator(folder_ / "record")) {
    const fs::path twin = folder_ / "replay" / entry.path().filename();
    EXPECT_EQ(ReadText(twin), ReadText(entry.path())) << twin;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, GoldenTraceTest, ::testing::ValuesIn(AllScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& scenario) { return scenario.param.name; });

}  // namespace
}  // namespace t4700
