#pragma once
// Pieces shared by the device operations: the keep-alive frame, little-endian
// fields of command blocks and replies, progress ranges, the numbered data
// block stream of writes and uploads, and the time lines of uploads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/link_state.h"
#include "ops/session.h"

namespace t4700::ops_detail {

// Stops the keep-alive for the length of one operation and resumes it on
// every way out, unless KeepOff() was called (reset, go-to-boot).
class OperationFrame {
 public:
  explicit OperationFrame(Session& session);
  ~OperationFrame();
  OperationFrame(const OperationFrame&) = delete;
  OperationFrame& operator=(const OperationFrame&) = delete;

  void KeepOff() { resume_ = false; }

 private:
  Session& session_;
  bool wasRunning_;
  bool resume_ = true;
};

inline std::uint32_t GetU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void PutU32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t Crc32Of(std::span<const std::uint8_t> bytes);

// Progress bars take ints; a range whose maximum would fall below its
// minimum (an image shorter than one block) is widened to min..min.
void SetTransferProgressRange(Host& host, int min, std::uint64_t max);
int ClampToInt(std::uint64_t value);

enum class BlockRunEnd { Done, SendFailed, Break };

struct BlockRunOptions {
  std::size_t blockSize = kTableWriteBlockData;
  // Voice upload: after each block but the last, let the window run and
  // honour Break, so a click acts within one block on either link.
  bool breakAfterEachBlock = false;
};

// Sends data as DataBlock commands numbered from 1, filling the data area of
// block in place, so the caller's next command (EndUpload) goes out with the
// bytes the last block left. ProgressBar1 follows the block number.
BlockRunEnd SendDataBlocks(Session& session, CommandBlock& block, std::span<const std::uint8_t> data,
                           const BlockRunOptions& options);

// "hh:mm:ss" of a wall-clock time, in local time.
std::string TimeOfDay(std::chrono::system_clock::time_point time);
// "h:mm:ss" of a duration (hours not wrapped at 24).
std::string ElapsedText(std::chrono::system_clock::duration elapsed);

// The 95-character rule that closes long operations.
const std::string& RuleLine();

// The path up to, not including, its last separator ("" when there is none).
std::string FolderOf(const std::string& path);
// The file's name without its folder.
std::string FileNameOf(const std::string& path);

}  // namespace t4700::ops_detail
