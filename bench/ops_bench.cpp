// Device operations against the simulator with 1 ms pacing per report, as a
// full-speed USB interrupt endpoint gives: table read and write, DataLog read,
// firmware upload, and what the package checks cost next to an upload.
//
// Counters: "least_ms" is the fewest paced reports the exchange needs times
// 1 ms; "ratio" is the measured time over it (1.0 = only the link's pacing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "firmware/crc32.h"
#include "firmware/pld_package.h"
#include "link/connection.h"
#include "ops/operations.h"
#include "sim/sim_backend.h"
#include "sim/sim_images.h"

namespace {

using namespace t4700;
using Clock = std::chrono::steady_clock;

// Paced modem reports of one radio command and of one reply wait: chip-enable
// low, CONFIG, STATUS clear, two flushes, kind 6, RF_CH, payload, chip-enable
// high and low, status request; CONFIG, chip-enable high, poll, chip-enable low.
constexpr int kRadioSendReports = 11;
constexpr int kRadioReplyReports = 4;

class BenchHost : public Host {
 public:
  void Log(std::string_view) override {}
  void AppendToLastLine(std::string_view) override {}
  void SetProgressRange(ProgressBarId, int, int) override {}
  void SetProgressPosition(ProgressBarId, int) override {}
  int ProgressPosition(ProgressBarId) const override { return 0; }
  void SetChannelCaption(std::string_view) override {}
  void ProcessEvents() override {}
  void Pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  bool TakeBreakRequest() override { return false; }
  void EnableMenus(bool) override {}
  void SetTimerActive(TimerId, bool) override {}
};

struct Rig {
  Rig(bool radio, unsigned paceMs) {
    sim::SimOptions options;
    options.faults.paceMs = paceMs;
    auto backend = sim::MakeSimBackend(options);
    world = backend->SharedWorld();
    session = std::make_unique<Session>(host, std::move(backend));
    connected = radio ? ConnectRadio(session->link) : ConnectUsb(session->link);
  }
  BenchHost host;
  std::shared_ptr<sim::SimWorld> world;
  std::unique_ptr<Session> session;
  bool connected = false;
};

void Report(benchmark::State& state, double seconds, int least) {
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["least_ms"] = least;
  state.counters["ratio"] = perRun / (least * 1e-3);
}

int UsbBlocks(std::size_t bytes, std::size_t perBlock) { return static_cast<int>((bytes + perBlock - 1) / perBlock); }

void BM_TProgRead(benchmark::State& state, bool radio) {
  Rig rig(radio, 1);
  if (!rig.connected) return state.SkipWithError("no unit");
  const int blocks = UsbBlocks(716, radio ? 26 : 57);
  const int least = radio ? kRadioSendReports + kRadioReplyReports * (1 + blocks) : 1 + 1 + blocks;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (ReadTable(*rig.session, TableKind::TProg) != kOpOk) return state.SkipWithError("read failed");
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  Report(state, seconds, least);
}

void BM_TProgWrite(benchmark::State& state, bool radio) {
  Rig rig(radio, 1);
  if (!rig.connected) return state.SkipWithError("no unit");
  rig.session->TProgBuf.assign(716, 0);
  const int least = radio ? 2 * (kRadioSendReports + kRadioReplyReports) + 30 * kRadioSendReports : 2 + 30 + 2;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (WriteTable(*rig.session, TableKind::TProg) != kOpOk) return state.SkipWithError("write failed");
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  Report(state, seconds, least);
}

BENCHMARK_CAPTURE(BM_TProgRead, Usb, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_TProgRead, Radio, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_TProgWrite, Usb, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_TProgWrite, Radio, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 64 KiB of DataLog rows in one segment, streamed in 56-byte blocks.
void BM_DataLogReadUsb(benchmark::State& state) {
  Rig rig(false, 1);
  if (!rig.connected) return state.SkipWithError("no unit");
  constexpr std::size_t kLogBytes = 64 * 1024;
  sim::UnitMemory memory = rig.world->Memory();
  memory.dataLog.assign(kLogBytes, 0x01);
  const std::uint8_t start[8] = {0x88, 0x88, 0x88, 0x88, 0, 0, 0, 0};
  std::copy(start, start + 8, memory.dataLog.begin());
  std::fill(memory.dataLog.end() - 8, memory.dataLog.end(), std::uint8_t{0x77});
  rig.world->SetMemory(memory);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "t4700_datalog_bench";
  std::filesystem::create_directories(folder);
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    if (!ReadDataLog(*rig.session, folder.string()).ok()) return state.SkipWithError("read failed");
    seconds += std::chrono::duration<double>(Clock::now() - begin).count();
  }
  std::filesystem::remove_all(folder);
  Report(state, seconds, 2 + UsbBlocks(kLogBytes, 56));
  state.counters["KB/s"] = benchmark::Counter(static_cast<double>(kLogBytes) / 1024.0 * static_cast<double>(state.iterations()) / seconds);
}
BENCHMARK(BM_DataLogReadUsb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A package the simulated loader takes: its image, loader words and MAC.
std::vector<std::uint8_t> MakePackage(std::size_t imageBytes) {
  const sim::Bytes image = sim::SimFirmwareImage("09.09.09", imageBytes);
  const sim::LoaderWords words = sim::LoaderWordsFor(image);
  std::vector<std::uint8_t> package(kPldHeaderSize, 0);
  const char version[] = "09.09.09";
  const char device[] = "T-4700          ";
  std::copy(version, version + 8, package.begin());
  std::copy(device, device + 16, package.begin() + 8);
  const std::uint32_t loader[4] = {words.word32, words.word36, words.word40, words.word44};
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 4; ++i) package[32 + 4 * w + i] = static_cast<std::uint8_t>(loader[w] >> (8 * i));
  }
  package.insert(package.end(), image.begin(), image.end());
  const MacPair mac = ComputePldMac(package);
  for (int i = 0; i < 4; ++i) {
    package[24 + i] = static_cast<std::uint8_t>(mac.a >> (8 * i));
    package[28 + i] = static_cast<std::uint8_t>(mac.b >> (8 * i));
  }
  return package;
}

std::string WritePackage(const std::vector<std::uint8_t>& package) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "t4700_bench_fw.pld";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  return path.string();
}

// Firmware upload over USB: the blocks go out back to back, so the link's
// limit is one block per paced report. "efficiency" = blocks x 1 ms / time;
// "of_link_limit" = time of as many bare paced reports / time of the upload.
// The image fills the simulated unit's whole flash (0x1F000 bytes, just under
// 128 KiB), the largest its loader takes.
void BM_FirmwareUploadUsb(benchmark::State& state) {
  const std::size_t imageBytes = static_cast<std::size_t>(state.range(0));
  const std::vector<std::uint8_t> package = MakePackage(imageBytes);
  const std::string path = WritePackage(package);
  const int blocks = UsbBlocks(package.size() - kPldHeaderSize, 56);
  double seconds = 0;
  double checkSeconds = 0;
  double linkSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(false, 1);
    if (!rig.connected) return state.SkipWithError("no unit");
    GotoBoot(*rig.session);
    bool boot = false;
    for (int i = 0; i < 100 && !boot; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      boot = ConnectUsb(rig.session->link) && rig.session->link.State().BootMode;
    }
    if (!boot) return state.SkipWithError("unit did not come back in boot mode");
    state.ResumeTiming();
    const auto begin = Clock::now();
    if (!UploadFirmware(*rig.session, path).ok()) return state.SkipWithError("upload failed");
    seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    state.PauseTiming();

    // What the upload spends on checking the package: its MAC and the image's CRC-32.
    const auto checkBegin = Clock::now();
    benchmark::DoNotOptimize(CheckPldFile(package));
    benchmark::DoNotOptimize(Crc32Of(std::span(package).subspan(kPldHeaderSize)));
    checkSeconds += std::chrono::duration<double>(Clock::now() - checkBegin).count();

    // The link's own limit on this machine: as many bare paced reports, written
    // back to back (the unit ignores blocks after the end of an upload).
    std::uint8_t report[kReportSize] = {1};
    const auto rawBegin = Clock::now();
    for (int i = 0; i < blocks; ++i) rig.session->link.HidLink1().Write(report, sizeof report);
    linkSeconds += std::chrono::duration<double>(Clock::now() - rawBegin).count();
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  state.counters["blocks"] = blocks;
  state.counters["efficiency"] = blocks * 1e-3 / (seconds / static_cast<double>(state.iterations()));
  state.counters["of_link_limit"] = linkSeconds / seconds;
  state.counters["check_share"] = checkSeconds / seconds;
}
BENCHMARK(BM_FirmwareUploadUsb)->Arg(sim::kFlashCapacity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Over radio every block waits for the transceiver's acknowledgement.
void BM_FirmwareUploadRadio(benchmark::State& state) {
  const std::size_t imageBytes = static_cast<std::size_t>(state.range(0));
  const std::string path = WritePackage(MakePackage(imageBytes));
  const int blocks = UsbBlocks(imageBytes, 24);
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::SimOptions options;
    options.bootMode = true;
    options.faults.paceMs = 1;
    BenchHost host;
    auto backend = sim::MakeSimBackend(options);
    Session session(host, std::move(backend));
    if (!ConnectRadio(session.link) || !session.link.State().BootMode) return state.SkipWithError("no unit");
    state.ResumeTiming();
    const auto begin = Clock::now();
    if (!UploadFirmware(session, path).ok()) return state.SkipWithError("upload failed");
    seconds += std::chrono::duration<double>(Clock::now() - begin).count();
  }
  std::filesystem::remove(path);
  state.counters["blocks"] = blocks;
  state.counters["blocks/s"] = blocks / (seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FirmwareUploadRadio)->Arg(8 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
