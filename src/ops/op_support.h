#pragma once
// Pieces shared by the device operations: the keep-alive frame, progress
// ranges, the numbered data block stream of writes and uploads, and the time
// lines of uploads. Little-endian fields and the CRC-32 come with it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/byte_order.h"
#include "firmware/crc32.h"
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

// "h:mm:ss" of a duration (hours not wrapped at 24).
std::string ElapsedText(std::chrono::system_clock::duration elapsed);

// The 95-character rule that closes long operations.
const std::string& RuleLine();

// The path up to, not including, its last separator ("" when there is none).
std::string FolderOf(const std::string& path);
// The file's name without its folder.
std::string FileNameOf(const std::string& path);

}  // namespace t4700::ops_detail
