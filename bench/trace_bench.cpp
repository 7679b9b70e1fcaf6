// What the trace layer costs per report (a write and a fetch, as one USB
// command) on a device that answers at once: no layer (the command line
// without --trace), the layer switched off (the window until a trace starts),
// and recording to a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "link/hid_link.h"
#include "link/trace_backend.h"

namespace {

using namespace t4700;

class InstantDevice : public HidDevice {
 public:
  HidAccess Access() const override { return HidAccess::Write; }  // no reader thread
  std::size_t InputReportLength() const override { return 64; }
  std::size_t OutputReportLength() const override { return 64; }
  bool Write(const std::uint8_t*, std::size_t) override { return true; }
  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    for (std::size_t i = 1; i < length; ++i) data[i] = static_cast<std::uint8_t>(i);
    return true;
  }
  ReadStatus Read(std::uint8_t*, std::size_t, std::size_t*) override { return ReadStatus::Cancelled; }
  void CancelRead() override {}
};

class InstantBackend : public HidBackend {
 public:
  std::vector<HidDeviceInfo> Enumerate() override { return {{"bench", "T-4700_CFG"}}; }
  std::unique_ptr<HidDevice> Open(const std::string&, std::string*) override {
    return std::make_unique<InstantDevice>();
  }
};

enum class Layer { None, Off, Recording };

void RunCommands(benchmark::State& state, Layer layer) {
  std::unique_ptr<HidBackend> backend = std::make_unique<InstantBackend>();
  auto traceSwitch = std::make_shared<TraceSwitch>();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "t4700-trace-bench.trace";
  if (layer != Layer::None) backend = std::make_unique<TraceBackend>(std::move(backend), traceSwitch);
  if (layer == Layer::Recording) {
    std::string error;
    std::shared_ptr<TraceRecorder> recorder = TraceRecorder::Create(file.string(), "T4700-TRACE 1", &error);
    if (!recorder) {
      state.SkipWithError(error.c_str());
      return;
    }
    traceSwitch->Start(recorder);
  }
  THidLink link(std::move(backend));
  link.RefreshDeviceList();
  link.SetActive(true);
  std::uint8_t report[64] = {1, 0x22};
  for (auto _ : state) {
    link.Write(report, sizeof report);
    report[0] = 1;
    link.GetInputReport(report, sizeof report);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  link.SetActive(false);
  traceSwitch->Stop();
  std::filesystem::remove(file);
}

void BM_CommandWithoutTraceLayer(benchmark::State& state) { RunCommands(state, Layer::None); }
void BM_CommandTraceLayerOff(benchmark::State& state) { RunCommands(state, Layer::Off); }
void BM_CommandTraceRecording(benchmark::State& state) { RunCommands(state, Layer::Recording); }

BENCHMARK(BM_CommandWithoutTraceLayer);
BENCHMARK(BM_CommandTraceLayerOff);
BENCHMARK(BM_CommandTraceRecording);

}  // namespace
