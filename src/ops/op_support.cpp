#include "ops/op_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "link/connection.h"
#include "platform/utf8_path.h"

namespace t4700::ops_detail {

OperationFrame::OperationFrame(Session& session) : session_(session), wasRunning_(session.OperationRunning) {
  session_.OperationRunning = true;
  if (!wasRunning_) session_.EndUploadSent.store(false);  // a new operation has sent nothing yet
  StopKeepAlive(session_.link);
}

OperationFrame::~OperationFrame() {
  if (resume_) ResumeKeepAlive(session_.link);
  session_.OperationRunning = wasRunning_;
}

int ClampToInt(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

void SetTransferProgressRange(Host& host, int min, std::uint64_t max) {
  host.SetProgressRange(ProgressBarId::Transfer, min, std::max(min, ClampToInt(max)));
}

BlockRunEnd SendDataBlocks(Session& session, CommandBlock& block, std::span<const std::uint8_t> data,
                           const BlockRunOptions& options) {
  std::uint32_t blockNumber = 1;
  std::size_t count = 0;
  for (std::size_t taken = 1; taken <= data.size(); ++taken) {
    block[kBlockDataOffset + count] = data[taken - 1];
    ++count;
    if (count == options.blockSize || taken == data.size()) {
      block[0] = command::kDataBlock;
      WriteU32Le(&block[kBlockNumberOffset], blockNumber);
      block[kBlockCountOffset] = static_cast<std::uint8_t>(count);
      session.host.SetProgressPosition(ProgressBarId::Transfer, ClampToInt(blockNumber));
      ++blockNumber;
      if (session.link.SendCommand(block) != 0) return BlockRunEnd::SendFailed;
      count = 0;
      // Once the last block has gone there is nothing left to stop.
      if (options.breakAfterEachBlock && taken < data.size()) {
        session.host.ProcessEvents();
        if (session.host.TakeBreakRequest()) return BlockRunEnd::Break;
      }
    }
  }
  return BlockRunEnd::Done;
}

std::string ElapsedText(std::chrono::system_clock::duration elapsed) {
  long long total = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  if (total < 0) total = 0;  // a clock set back during the upload
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

const std::string& RuleLine() {
  static const std::string rule(95, '-');
  return rule;
}

std::string FolderOf(const std::string& path) {
  return platform::PathToUtf8(platform::PathFromUtf8(path).parent_path());
}

std::string FileNameOf(const std::string& path) {
  return platform::PathToUtf8(platform::PathFromUtf8(path).filename());
}

}  // namespace t4700::ops_detail
