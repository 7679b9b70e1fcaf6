// Throughput of the two checksums over 1 MiB: CRC-32 (voice images, tables)
// and the GOST MAC (firmware packages).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "firmware/crc32.h"
#include "firmware/gost_mac.h"
#include "firmware/pld_package.h"

namespace {

constexpr std::size_t kSize = std::size_t{1} << 20;

std::vector<std::uint8_t> Data() {
  std::vector<std::uint8_t> bytes(kSize);
  std::uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

void BM_Crc32_1MiB(benchmark::State& state) {
  const auto bytes = Data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(t4700::Crc32Of(bytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_Crc32_1MiB);

void BM_GostMac_1MiB(benchmark::State& state) {
  const auto bytes = Data();
  for (auto _ : state) {
    std::uint32_t a = 0, b = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += 8) t4700::GostMacBlock(&bytes[offset], a, b);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_GostMac_1MiB);

// The whole package check as an upload runs it.
void BM_CheckPldFile_1MiB(benchmark::State& state) {
  const auto bytes = Data();
  for (auto _ : state) benchmark::DoNotOptimize(t4700::CheckPldFile(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_CheckPldFile_1MiB);

}  // namespace
