#pragma once
// The unit's read streams (tables, DataLog): a request, a header reply with
// the length and CRC-32, then 0x80 blocks numbered from 1. One receiver keeps
// the rules every stream shares; what differs between streams is in
// StreamRules.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "link/link_state.h"
#include "ops/session.h"

namespace t4700::ops_detail {

// The most data bytes a 0x80 block can carry in one reply: 63 reply bytes over
// USB, 32 over radio, less the 6 bytes of code, block number and count.
std::size_t ReplyDataRoom(const LinkState& state);

// Bounds the wait for the next new block of a stream. A repeated block is
// harmless (a slow unit paces its stream that way), but a unit whose input
// report keeps its last block would be asked for it forever: once no new
// block has come for kNewBlockTimeout, the stream counts as cut short.
inline constexpr std::chrono::milliseconds kNewBlockTimeout{2000};

class NewBlockWatch {
 public:
  explicit NewBlockWatch(Host& host) : host_(host), lastNewBlock_(host.SteadyNow()) {}
  void NewBlock() { lastNewBlock_ = host_.SteadyNow(); }
  // After a repeat: pauses a moment, so the unit is not asked thousands of
  // times a second; false once the time without a new block is up.
  bool KeepWaiting();

 private:
  Host& host_;
  std::chrono::steady_clock::time_point lastNewBlock_;
};

// "<name> read Error: <what>", the error line of a read.
std::string ReadErrorLine(const std::string& name, const std::string& what);

struct StreamHeader {
  std::uint32_t length = 0;
  std::uint32_t crc = 0;
};

// Sends the read request and waits for its header; the header is shown.
// nullopt when the request or the wait failed or another reply came.
std::optional<StreamHeader> RequestStream(Session& session, std::uint8_t readCode, std::uint8_t headerReply);

struct StreamRules {
  std::string name;               // "TProg", "DataLog": error lines start "<name> read Error: "
  std::string wrongReplyText;     // the error of a reply other than a block
  std::size_t recordSize = 1;     // every block carries whole records of this size
  bool gapEndsStream = false;     // else a number beyond the next is taken as the next block
  bool breakAfterEachBlock = false;  // let the window run after each block and honour Break
};

enum class StreamEnd { Complete, Failed, Break, TakeFailed };

// Receives the blocks that follow the header until length data bytes are in.
// Each new block's data goes to take with its offset in the stream; take
// returning false ends the stream at once (TakeFailed, nothing logged). A repeat
// (a number not above the last new block's) is ignored; a count beyond one
// reply, a count not a multiple of the record, a block past length, another
// reply, no reply, no new block for kNewBlockTimeout or (with gapEndsStream)
// a gap in the numbers end it as Failed with one error line. Nothing past
// length is ever handed to take. Break ends it after the block in hand.
StreamEnd ReceiveBlockStream(Session& session, std::uint64_t length, const StreamRules& rules,
                             const std::function<bool(std::uint64_t offset, std::span<const std::uint8_t> data)>& take);

}  // namespace t4700::ops_detail
