// Every device operation against every fault the simulator injects, over
// both links. In each run the operation must end within the protocol's own
// bounds; a failure must be named in the log, and no success line may follow
// it; a success must be true (the unit holds what was written, the record what
// the unit holds); no file may be lost, left half-written or changed when it
// was only read; and once the fault is gone, a new connect and the same
// operation must work. One cell (operation x fault) makes several runs: both
// links, and for some faults several points in the operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/connection.h"
#include "ops/device_info.h"
#include "ops/operations.h"
#include "sim/sim_backend.h"
#include "sim/sim_images.h"
#include "support/firmware_fixtures.h"
#include "support/scripted_unit.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Bytes;

enum class Link { Usb, Radio };
const char* LinkName(Link link) { return link == Link::Usb ? "USB" : "radio"; }

// Thrown by the host when an operation has paused longer than its commands
// may take: each send at most 200 attempts of 200 ms and its pulse, each
// reply wait 200 polls of 10 ms, each voice check poll 500 ms.
struct PastProtocolBounds {
  milliseconds paused;
};
constexpr milliseconds kBoundPerCommand{200 * 201 + 200 * 10 + 500};

// The test host on the simulator's manual clock: every pause moves the clock
// and waits until the link's reader has handed over what the modem delivered,
// as a real pause would give it time to.
class MatrixHost : public test::TestHost {
 public:
  void Pause(milliseconds duration) override {
    TestHost::Pause(duration);
    if (world_) {
      world_->AdvanceTime(duration);
      SettleReader();
    }
    opPaused_ += duration;
    if (budget_.count() > 0 && opPaused_ > budget_) throw PastProtocolBounds{opPaused_};
  }

  // The user presses Break once the voice check has polled this many times.
  void ProcessEvents() override {
    TestHost::ProcessEvents();
    if (breakAfterVoicePolls_ == 0) return;
    const std::vector<std::string> lines = Lines();
    if (!lines.empty() && lines.back().rfind("Check VCRC32 .", 0) == 0 &&
        static_cast<int>(lines.back().size()) - 13 >= breakAfterVoicePolls_) {
      RequestBreak();
    }
  }

  void Attach(std::shared_ptr<sim::SimWorld> world, DeviceLink& link) {
    world_ = std::move(world);
    link_ = &link;
    // Count what the reader hands over; a close joins the reader first, so
    // reports it took and dropped while closing are written off there.
    link.HidLink1().OnAfterReceive = [this](const std::uint8_t* data, std::size_t size) {
      link_->HidLinkAfterReceive(data, size);
      ++handled_;
    };
    link.HidLink1().OnClose = [this] {
      link_->HidLinkClose();
      writtenOff_ = world_->Counters().modemInputReports - handled_;
    };
  }

  void StartOperation(milliseconds budget, int breakAfterVoicePolls) {
    opPaused_ = milliseconds{0};
    budget_ = budget;
    breakAfterVoicePolls_ = breakAfterVoicePolls;
  }
  void EndOperation() {
    budget_ = milliseconds{0};
    breakAfterVoicePolls_ = 0;
  }
  milliseconds OperationPaused() const { return opPaused_; }

 private:
  void SettleReader() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (link_->HidLink1().Active() && std::chrono::steady_clock::now() < deadline) {
      if (world_->InputQueued() == 0 && handled_ + writtenOff_ >= world_->Counters().modemInputReports) return;
      std::this_thread::yield();
    }
  }

  std::shared_ptr<sim::SimWorld> world_;
  DeviceLink* link_ = nullptr;
  std::atomic<std::uint64_t> handled_{0};
  std::atomic<std::uint64_t> writtenOff_{0};
  milliseconds opPaused_{0};
  milliseconds budget_{0};
  int breakAfterVoicePolls_ = 0;
};

// ---- log lines ----------------------------------------------------------

bool Contains(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// The reader's notice that the device went away: true whenever it comes, so
// it counts neither as the operation's failure nor against a later success.
bool IsUnplugNotice(const std::string& line) { return line == "Устройство отключено."; }

bool IsFailureLine(const std::string& line) {
  for (const char* marker : {"Error", "ERROR", "ОШИБКА", "не правильно", "не поддерживает", "поврежден",
                             "ВНИМАНИЕ", "прервана", "Not Found", "Не удалось", "не передана"}) {
    if (Contains(line, marker)) return true;
  }
  return false;
}

bool IsSuccessLine(const std::string& line) {
  if (line == "ОК." || line == "OK." || line == "ОК. Устройство готово." || line == "VCRC32 OK" ||
      line == "CONNECT OK") {
    return true;
  }
  const std::string readOk = " read OK";
  return (line.size() > readOk.size() && line.compare(line.size() - readOk.size(), readOk.size(), readOk) == 0) ||
         Contains(line, "ПРОШЛА УСПЕШНО") || line.rfind("Проверка записи: ОК", 0) == 0;
}

// ---- files --------------------------------------------------------------

using FileMap = std::map<std::string, Bytes>;  // name -> content

using test::ReadBytes;
using test::WriteBytes;

FileMap FilesIn(const fs::path& folder) {
  FileMap files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  return files;
}

// A DataLog file as a whole: an optional date line and the empty line after
// it, then rows of four 10-character numbers, every line ended by CR LF.
bool IsWholeLogFile(const Bytes& bytes) {
  static const std::regex date(R"(Date: \d\d\.\d\d\.20\d\d+ \d\d:\d\d:\d\d )");
  static const std::regex row(R"(( {0,9}-?\d{1,10}){4})");
  const std::string text(bytes.begin(), bytes.end());
  std::size_t pos = 0;
  int index = 0;
  bool dated = false;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(pos, end - pos);
    if (index == 0 && std::regex_match(line, date)) {
      dated = true;
    } else if (!(index == 1 && dated && line.empty()) && !(line.size() == 40 && std::regex_match(line, row))) {
      return false;
    }
    pos = end + 2;
    ++index;
  }
  return true;
}

// ---- one trial: a run of one operation ------------------------------------------------------------

struct Trial;

struct OperationCase {
  const char* name = "";
  std::vector<Link> links;
  bool bootMode = false;   // the unit must run its boot loader
  bool connects = false;   // the operation is the connect itself
  std::function<void(Trial&)> prepare;      // after the connect, before the fault
  std::function<OpResult(Trial&)> operate;
  // After a success: "" when the unit and the files agree with it, else what is wrong.
  std::function<std::string(Trial&)> verifySuccess;
};

struct Trial {
  fs::path dir;
  Link link = Link::Usb;
  MatrixHost host;
  std::shared_ptr<sim::SimWorld> world;
  std::unique_ptr<Session> session;
  Bytes package, voiceFile, tableFile, oldLogFile;
  std::uint64_t restartsBefore = 0;
  const struct Baseline* baseline = nullptr;  // set in faulted runs

  fs::path In(const char* name) const { return dir / "in" / name; }
  fs::path Logs() const { return dir / "logs"; }
  fs::path Backups() const { return dir / "backups"; }
};

OpResult Status(int status) { return OpResult{status, std::nullopt}; }

bool Connect(Trial& run) {
  return run.link == Link::Usb ? ConnectUsb(run.session->link) : ConnectRadio(run.session->link);
}

// The unit may be restarting: try again as the clock moves on.
bool ConnectSoon(Trial& run) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (Connect(run)) return true;
    run.world->AdvanceTime(milliseconds(50));
  }
  return false;
}

// The name of a file the unit's DataLog gives, with old contents, so that a read can replace it.
constexpr char kOldLogName[] = "log140521_093005.txt";

void StartRun(Trial& run, Link link, bool bootMode) {
  run.link = link;
  run.dir = test::FreshTempDir("t4700_faults_");
  fs::create_directories(run.dir / "in");
  fs::create_directories(run.Logs());
  const Bytes image = sim::SimFirmwareImage("02.00.07", 512);
  const sim::LoaderWords words = sim::LoaderWordsFor(image);
  run.package =
      test::MakePldPackage("02.00.07", "T-4700", {words.word32, words.word36, words.word40, words.word44}, image);
  run.voiceFile = sim::SimVoiceFile("RU_v3.02", 700);
  run.tableFile = test::PatternBytes(StructProgrammTableType::kSize, 9);
  const std::string old = "Date: 21.05.2014 09:30:05 \r\n\r\n         1         2         3         4\r\n";
  run.oldLogFile = Bytes(old.begin(), old.end());
  WriteBytes(run.In("fw.pld"), run.package);
  WriteBytes(run.In("voice.bin"), run.voiceFile);
  WriteBytes(run.In("table.nld"), run.tableFile);
  WriteBytes(run.Logs() / kOldLogName, run.oldLogFile);

  sim::SimOptions options;
  options.manualClock = true;
  options.restartMs = 50;
  options.msgPeriodMs = 0;
  options.voiceCheckPolls = 2;
  options.bootMode = bootMode;
  options.seed = 7;
  auto backend = sim::MakeSimBackend(options);
  run.world = backend->SharedWorld();
  run.session = std::make_unique<Session>(run.host, std::move(backend));
  run.host.Attach(run.world, run.session->link);
  run.session->WriteSafety.BackupFolder = run.Backups().string();
  run.session->WriteSafety.VerifyAfterWrite = true;
}

std::uint64_t ReportsSoFar(const Trial& run) {
  const sim::SimCounters c = run.world->Counters();
  return run.link == Link::Usb ? c.usbWrites + c.usbInputReports + c.usbFailedFetches
                               : c.modemWrites + c.modemInputReports;
}

// What a fault-free run of the operation gives, for the faulted runs to compare with.
struct Baseline {
  std::uint64_t reports = 0;   // reports the operation moves
  std::uint64_t commands = 0;  // commands the unit receives
  FileMap logs;                // DataLog files written
  FileMap backups;             // table backups, by table ("TProg.nld", "TProg2.bin")
};

std::string BackupKind(const std::string& name) { return name.substr(name.rfind('_') + 1); }

FileMap BackupsByKind(const fs::path& folder) {
  FileMap byKind;
  for (auto& [name, content] : FilesIn(folder)) byKind[BackupKind(name)] = content;
  return byKind;
}

// ---- the operations -----------------------------------------------------

std::string Same(bool equal, const char* what) { return equal ? "" : what; }

Bytes RecordBytes(Trial& run, TableKind table) {
  if (table == TableKind::TProg) return Bytes(run.session->TProg.bytes.begin(), run.session->TProg.bytes.end());
  return Bytes(run.session->TProg2.bytes.begin(), run.session->TProg2.bytes.end());
}

Bytes UnitTable(Trial& run, TableKind table) {
  const sim::UnitMemory memory = run.world->Memory();
  return table == TableKind::TProg ? memory.tprog : memory.tprog2;
}

OperationCase Op(const char* name, std::vector<Link> links) {
  OperationCase opCase;
  opCase.name = name;
  opCase.links = std::move(links);
  return opCase;
}

OperationCase ReadTableSpec(const char* name, TableKind table) {
  OperationCase opCase = Op(name, {Link::Usb, Link::Radio});
  opCase.operate = [table](Trial& run) { return Status(ReadTable(*run.session, table)); };
  opCase.verifySuccess = [table](Trial& run) {
    return Same(RecordBytes(run, table) == UnitTable(run, table), "the record is not the unit's table");
  };
  return opCase;
}

OperationCase WriteTableSpec(const char* name, TableKind table) {
  OperationCase opCase = Op(name, {Link::Usb, Link::Radio});
  opCase.prepare = [table](Trial& run) {
    ASSERT_EQ(ReadTable(*run.session, table), kOpOk) << run.host.Transcript();
    const std::span<std::uint8_t> record = table == TableKind::TProg ? std::span<std::uint8_t>(run.session->TProg.bytes)
                                                                      : std::span<std::uint8_t>(run.session->TProg2.bytes);
    record[10] ^= 0x5A;  // the installer's change
  };
  opCase.operate = [table](Trial& run) { return Status(WriteTable(*run.session, table)); };
  opCase.verifySuccess = [table](Trial& run) {
    return Same(UnitTable(run, table) == RecordBytes(run, table), "the unit does not hold the table written");
  };
  return opCase;
}

std::vector<OperationCase> Operations() {
  std::vector<OperationCase> ops;
  {
    OperationCase opCase = Op("connect-usb", {Link::Usb});
    opCase.connects = true;
    opCase.operate = [](Trial& run) { return Status(ConnectUsb(run.session->link) ? kOpOk : kOpFailed); };
    opCase.verifySuccess = [](Trial& run) { return Same(run.session->link.State().UsbConnected, "not connected"); };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("connect-radio", {Link::Radio});
    opCase.connects = true;
    opCase.operate = [](Trial& run) { return Status(ConnectRadio(run.session->link) ? kOpOk : kOpFailed); };
    opCase.verifySuccess = [](Trial& run) {
      return Same(run.session->link.State().RadioConnected && run.world->UnitPaired(), "not paired");
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("info", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return Status(DeviceInfo(*run.session)); };
    opCase.verifySuccess = [](Trial& run) { return Same(run.session->link.State().ConfigMode, "no mode shown"); };
    ops.push_back(opCase);
  }
  ops.push_back(ReadTableSpec("read-tprog", TableKind::TProg));
  ops.push_back(ReadTableSpec("read-tprog2", TableKind::TProg2));
  ops.push_back(WriteTableSpec("write-tprog", TableKind::TProg));
  ops.push_back(WriteTableSpec("write-tprog2", TableKind::TProg2));
  {
    OperationCase opCase = Op("factory-values", {Link::Usb, Link::Radio});
    opCase.prepare = [](Trial& run) {
      sim::UnitMemory memory = run.world->Memory();
      memory.tprog[10] ^= 0x5A;
      run.world->SetMemory(memory);
    };
    opCase.operate = [](Trial& run) { return Status(FactoryDefaults(*run.session)); };
    opCase.verifySuccess = [](Trial& run) {
      return Same(run.world->Memory().tprog == sim::FactoryTProg(), "the unit kept its table");
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("reset", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return Status(ResetUnit(*run.session)); };
    opCase.verifySuccess = [](Trial& run) {
      return Same(run.world->Counters().restarts > run.restartsBefore, "the unit did not restart");
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("calibrate", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return Status(CalibrationUfeed(*run.session, 1250)); };
    opCase.verifySuccess = [](Trial& run) {
      return Same(run.world->Memory().calibration == 1250, "the unit kept its calibration");
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("datalog", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return ReadDataLog(*run.session, run.Logs().string()); };
    opCase.verifySuccess = [](Trial& run) {
      const FileMap logs = FilesIn(run.Logs());
      for (const auto& [name, content] : run.baseline->logs) {
        const auto found = logs.find(name);
        if (found == logs.end() || found->second != content) return "a good read lacks the file " + name;
      }
      return std::string();
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("goto-boot", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return Status(GotoBoot(*run.session)); };
    opCase.verifySuccess = [](Trial& run) { return Same(run.world->UnitBootMode(), "the unit stayed in its firmware"); };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("firmware-upload", {Link::Usb, Link::Radio});
    opCase.bootMode = true;
    opCase.operate = [](Trial& run) { return UploadFirmware(*run.session, run.In("fw.pld").string()); };
    opCase.verifySuccess = [](Trial& run) {
      const sim::UnitMemory memory = run.world->Memory();
      return Same(memory.FlashValid() && Bytes(run.package.begin() + 48, run.package.end()) == memory.flash.image,
                  "the flash does not hold the image");
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("voice-upload", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return UploadVoice(*run.session, run.In("voice.bin").string()); };
    opCase.verifySuccess = [](Trial& run) {
      return Same(run.world->Memory().voice == run.voiceFile, "the unit does not hold the voice image");
    };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("voice-check", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return Status(CheckVoiceCrc(*run.session)); };
    ops.push_back(opCase);
  }
  {
    OperationCase opCase = Op("voice-info", {Link::Usb, Link::Radio});
    opCase.operate = [](Trial& run) { return Status(VoiceInfo(*run.session)); };
    ops.push_back(opCase);
  }
  return ops;
}

// ---- the faults ---------------------------------------------------------

struct FaultSpec {
  const char* name;
  // One knob set per run; the baseline tells how long the operation is.
  std::function<std::vector<sim::FaultKnobs>(const Baseline&)> variants;
  int breakAfterVoicePolls = 0;  // the user's Break, for a check that never ends
  // The unit answers as in its other mode (boot loader or firmware), so each
  // command gets a reply code the operation does not expect (0xF0 mostly).
  bool otherMode = false;
};

sim::FaultKnobs Knobs(const std::function<void(sim::FaultKnobs&)>& set) {
  sim::FaultKnobs knobs;
  set(knobs);
  return knobs;
}

FaultSpec Single(const char* name, const std::function<void(sim::FaultKnobs&)>& set, int breakAfter = 0) {
  return FaultSpec{name, [set](const Baseline&) { return std::vector<sim::FaultKnobs>{Knobs(set)}; }, breakAfter};
}

std::vector<FaultSpec> Faults() {
  return {
      Single("none", [](sim::FaultKnobs&) {}),
      Single("silent-unit", [](sim::FaultKnobs& k) { k.silent = true; }),
      Single("lost-acks", [](sim::FaultKnobs& k) { k.lostAck = 1.0; }),
      Single("half-acks-lost", [](sim::FaultKnobs& k) { k.lostAck = 0.5; }),
      Single("channel-55-dead", [](sim::FaultKnobs& k) { k.lossByChannel[55] = 1.0; }),
      FaultSpec{"unplug-after-k",
                [](const Baseline& b) {
                  // k from the first report to the last but one, spread over the operation.
                  std::set<std::uint64_t> ks;
                  const std::uint64_t n = std::max<std::uint64_t>(b.reports, 2);
                  for (std::uint64_t k : {std::uint64_t{1}, n / 4, n / 2, 3 * n / 4, n - 1}) ks.insert(std::max<std::uint64_t>(k, 1));
                  std::vector<sim::FaultKnobs> variants;
                  for (std::uint64_t k : ks) variants.push_back(Knobs([k](sim::FaultKnobs& f) { f.unplugAfterReports = k; }));
                  return variants;
                }},
      Single("wrong-reply-in-stream", [](sim::FaultKnobs& k) { k.wrongReply = true; }),
      FaultSpec{"unexpected-reply-code", [](const Baseline&) { return std::vector<sim::FaultKnobs>{{}}; }, 0, true},
      Single("overlong-block", [](sim::FaultKnobs& k) { k.overlong = true; }),
      Single("duplicated-blocks", [](sim::FaultKnobs& k) { k.dupBlocks = true; }),
      Single("out-of-order-blocks", [](sim::FaultKnobs& k) { k.reorder = true; }),
      Single("block-numbers-jump", [](sim::FaultKnobs& k) { k.blockSkip = true; }),
      Single("bad-crc", [](sim::FaultKnobs& k) { k.badCrc = true; }),
      FaultSpec{"stall-mid-stream",
                [](const Baseline&) {
                  std::vector<sim::FaultKnobs> variants;
                  for (int after : {0, 1, 2}) variants.push_back(Knobs([after](sim::FaultKnobs& f) { f.silentAfterBlocks = after; }));
                  return variants;
                }},
      // The unit's input report keeps its last block: over USB every fetch
      // repeats it, so only a time limit of the program's own ends the stream.
      FaultSpec{"stale-stream",
                [](const Baseline&) {
                  std::vector<sim::FaultKnobs> variants;
                  for (int after : {0, 1, 3}) variants.push_back(Knobs([after](sim::FaultKnobs& f) { f.staleAfterBlocks = after; }));
                  return variants;
                }},
      Single("stored-wrong", [](sim::FaultKnobs& k) { k.storeWrong = true; }),
      Single("endless-voice-check", [](sim::FaultKnobs& k) { k.voiceCheckNeverEnds = true; }, 10),
  };
}

// ---- the matrix ---------------------------------------------------------

struct Cell {
  OperationCase op;
  FaultSpec fault;
};

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  for (const OperationCase& op : Operations()) {
    for (const FaultSpec& fault : Faults()) cells.push_back({op, fault});
  }
  return cells;
}

class FaultMatrix : public ::testing::TestWithParam<Cell> {
 protected:
  // Starts a run: files in place, connected over link (unless the operation
  // is the connect), prepared; no fault yet.
  void Start(Trial& run, Link link) {
    const OperationCase& op = GetParam().op;
    StartRun(run, link, op.bootMode);
    if (!op.connects) {
      ASSERT_TRUE(Connect(run)) << run.host.Transcript();
      if (op.prepare) op.prepare(run);
    }
    run.world->Replug();  // counts reports from here
    run.world->ClearCommands();
    run.host.ClearLines();
  }

  OpResult Operate(Trial& run, milliseconds budget) {
    run.restartsBefore = run.world->Counters().restarts;
    run.host.StartOperation(budget, GetParam().fault.breakAfterVoicePolls);
    OpResult result;
    try {
      result = GetParam().op.operate(run);
    } catch (const PastProtocolBounds& past) {
      run.host.EndOperation();
      ADD_FAILURE() << "paused " << past.paused.count() << " ms, past the protocol's bounds\n" << run.host.Transcript();
      result = Status(kOpFailed);
    }
    run.host.EndOperation();
    return result;
  }

  Baseline MeasureBaseline(Link link) {
    Trial run;
    Start(run, link);
    if (HasFatalFailure()) return Baseline{};
    const std::uint64_t reportsBefore = ReportsSoFar(run);
    const OpResult result = Operate(run, milliseconds{0});
    EXPECT_TRUE(result.ok()) << "fault-free " << GetParam().op.name << " over " << LinkName(link) << "\n"
                             << run.host.Transcript();
    Baseline b;
    b.reports = ReportsSoFar(run) - reportsBefore;
    b.commands = run.world->Commands().size();
    b.logs = FilesIn(run.Logs());
    b.backups = BackupsByKind(run.Backups());
    fs::remove_all(run.dir);
    return b;
  }

  // One faulted run; returns "" when every check holds, else the first that did not.
  std::string FaultedRun(Link link, const sim::FaultKnobs& knobs, const Baseline& baseline, bool* succeeded) {
    const OperationCase& op = GetParam().op;
    Trial run;
    run.baseline = &baseline;
    Start(run, link);
    if (HasFatalFailure()) return "could not prepare the run";
    run.world->SetFaults(knobs);
    if (GetParam().fault.otherMode) {
      sim::UnitMemory memory = run.world->Memory();
      memory.bootMode = !memory.bootMode;
      run.world->SetMemory(memory);
    }
    const milliseconds budget = kBoundPerCommand * static_cast<long>(baseline.commands + 2);
    const OpResult result = Operate(run, budget);
    *succeeded = result.ok();
    longestPaused_ = std::max(longestPaused_, run.host.OperationPaused());
    const std::vector<std::string> lines = run.host.Lines();
    if (std::getenv("T4700_MATRIX_LOG") != nullptr) {  // to read what each run logged
      std::printf("--- %s x %s over %s: %s\n%s", op.name, GetParam().fault.name, LinkName(link),
                  result.ok() ? "succeeded" : "failed", Join(lines).c_str());
    }
    std::string why = CheckLog(result, lines);
    if (why.empty() && result.ok() && op.verifySuccess) why = op.verifySuccess(run);
    if (why.empty()) why = CheckFiles(run, baseline, result.ok());
    if (why.empty()) why = Recover(run);
    fs::remove_all(run.dir);
    if (!why.empty()) why += "\n--- log of the operation:\n" + Join(lines);
    return why;
  }

  static std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  static std::string CheckLog(const OpResult& result, const std::vector<std::string>& lines) {
    if (result.fileError) return "a file error: " + result.fileError->message;
    std::optional<std::size_t> firstFailure;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (IsUnplugNotice(lines[i])) continue;
      if (IsFailureLine(lines[i]) && !firstFailure) firstFailure = i;
      if (firstFailure && IsSuccessLine(lines[i])) return "a success line after a failure: " + lines[i];
    }
    if (result.ok() && firstFailure) return "succeeded, yet logged: " + lines[*firstFailure];
    if (!result.ok() && !firstFailure) return "failed without a line that says what went wrong";
    return "";
  }

  // Inputs untouched; DataLog files and backups whole, and as the fault-free
  // run made them unless the operation failed; no temporary file anywhere.
  std::string CheckFiles(Trial& run, const Baseline& baseline, bool succeeded) {
    const std::pair<const char*, const Bytes*> inputs[] = {
        {"fw.pld", &run.package}, {"voice.bin", &run.voiceFile}, {"table.nld", &run.tableFile}};
    for (const auto& [name, content] : inputs) {
      if (ReadBytes(run.In(name)) != *content) return std::string("the input file changed: ") + name;
    }
    // A failed read may keep the segments it finished (the unit's end record
    // closes a file at once); each must still be a whole file.
    for (const auto& [name, content] : FilesIn(run.Logs())) {
      if (name == kOldLogName && content == run.oldLogFile) continue;
      const auto reference = baseline.logs.find(name);
      if (reference != baseline.logs.end() && reference->second == content) continue;
      if (!succeeded && IsWholeLogFile(content)) continue;
      return "a DataLog file that is not whole, or not the unit's: " + name;
    }
    for (const auto& [name, content] : FilesIn(run.Backups())) {
      const auto reference = baseline.backups.find(BackupKind(name));
      if (reference == baseline.backups.end() || reference->second != content) return "a backup is not whole: " + name;
    }
    for (const auto& entry : fs::recursive_directory_iterator(run.dir)) {
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
        return "a temporary file was left: " + entry.path().string();
      }
    }
    return "";
  }

  milliseconds longestPaused_{0};  // the longest an operation waited in one faulted run

  // The fault is gone and the device plugged in again: a new connect and the
  // same operation must work.
  std::string Recover(Trial& run) {
    const OperationCase& op = GetParam().op;
    run.world->SetFaults(sim::FaultKnobs{});
    run.world->Replug();
    run.host.ClearLines();
    if (!ConnectSoon(run)) return "no new connect after the fault:\n" + run.host.Transcript();
    if (op.connects) return "";
    if (run.session->link.State().BootMode != op.bootMode) {
      // The run left the unit in the other mode (go-to-boot did its work): bring it back first.
      if (op.bootMode) {
        GotoBoot(*run.session);
      } else {
        ResetUnit(*run.session);
      }
      if (!ConnectSoon(run) || run.session->link.State().BootMode != op.bootMode) {
        return "the unit does not come back in its mode:\n" + run.host.Transcript();
      }
    }
    if (op.prepare) op.prepare(run);
    run.world->ClearCommands();
    run.host.ClearLines();
    const OpResult again = Operate(run, milliseconds{0});
    if (!again.ok()) return "the operation fails after a new connect:\n" + run.host.Transcript();
    if (op.verifySuccess) {
      if (std::string why = op.verifySuccess(run); !why.empty()) return "after a new connect: " + why;
    }
    return "";
  }
};

TEST_P(FaultMatrix, EndsCleanlyLosesNothingAndRecovers) {
  const Cell& cell = GetParam();
  int runs = 0;
  int passed = 0;
  int succeeded = 0;
  for (const Link link : cell.op.links) {
    const Baseline baseline = MeasureBaseline(link);
    if (HasFailure()) return;
    for (const sim::FaultKnobs& knobs : cell.fault.variants(baseline)) {
      bool ok = false;
      const std::string why = FaultedRun(link, knobs, baseline, &ok);
      ++runs;
      succeeded += ok ? 1 : 0;
      if (why.empty()) {
        ++passed;
      } else {
        ADD_FAILURE() << cell.op.name << " x " << cell.fault.name << " over " << LinkName(link)
                      << (knobs.unplugAfterReports ? " (unplugged after " + std::to_string(knobs.unplugAfterReports) + " reports)" : "")
                      << (knobs.silentAfterBlocks >= 0 ? " (stalled after " + std::to_string(knobs.silentAfterBlocks) + " blocks)" : "")
                      << (knobs.staleAfterBlocks >= 0 ? " (stale after " + std::to_string(knobs.staleAfterBlocks) + " blocks)" : "")
                      << ": " << why;
      }
    }
  }
  RecordProperty("runs", runs);
  RecordProperty("passed", passed);
  RecordProperty("operation_succeeded", succeeded);
  RecordProperty("longest_wait_ms", static_cast<int>(longestPaused_.count()));
  std::printf("MATRIX %s | %s | %d/%d passed | the operation succeeded in %d | longest wait %lld ms\n", cell.op.name,
              cell.fault.name, passed, runs, succeeded, static_cast<long long>(longestPaused_.count()));
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(Cells()), [](const auto& cellInfo) {
  std::string name = std::string(cellInfo.param.op.name) + "_" + cellInfo.param.fault.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
}  // namespace t4700
