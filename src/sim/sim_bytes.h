#pragma once
// The simulator's bytes and its own random numbers (a fixed algorithm, so a
// seed gives the same faults everywhere). Little-endian fields and the CRC-32
// are the program's own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_order.h"
#include "firmware/crc32.h"

namespace t4700::sim {

using Bytes = std::vector<std::uint8_t>;

// splitmix64: small, fast, and the same sequence on every platform.
class SimRandom {
 public:
  explicit SimRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // true with the given chance; no draw is taken for 0 and 1, so adding a
  // certain fault does not shift the sequence of the others.
  bool Chance(double p) {
    if (p <= 0.0) return false;
    if (p >= 1.0) return true;
    return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p;
  }

 private:
  std::uint64_t state_;
};

}  // namespace t4700::sim
