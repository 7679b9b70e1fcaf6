/*
 * Receives the unit's read streams. RequestStream sends the read code and decodes the header's
 * length and CRC from the reply. ReceiveBlockStream must follow it, since the blocks come after
 * the header. It then waits reply by reply on the link's single reply buffer, checks each block
 * and passes new data to take, while NewBlockWatch limits how long repeated blocks are tolerated.
 */
#include "ops/block_stream.h"

#include <cstdio>

#include "link/reply.h"
#include "ops/op_support.h"

namespace t4700::ops_detail {

// For example, a 63-byte USB reply less the 6-byte data offset leaves 57 data bytes.
std::size_t ReplyDataRoom(const LinkState& state) {
  const std::size_t replyBytes = state.RadioMode ? kRadioPayloadSize : kCommandBlockSize;
  return replyBytes - kBlockDataOffset;
}

bool NewBlockWatch::KeepWaiting() {
  constexpr std::chrono::milliseconds kRepeatPause{1};
  // Time is measured from the last new block, or from construction before any block, so 2000 ms
  // without progress ends the wait.
  if (host_.SteadyNow() - lastNewBlock_ >= kNewBlockTimeout) return false;
  host_.Pause(kRepeatPause);
  return true;
}

std::string ReadErrorLine(const std::string& name, const std::string& what) {
  return name + " read Error: " + what;
}

std::optional<StreamHeader> RequestStream(Session& session, std::uint8_t readCode, std::uint8_t headerReply) {
  DeviceLink& link = session.link;
  CommandBlock request{};
  request[0] = readCode;
  if (link.SendCommand(request) != 0) return std::nullopt;
  if (link.WaitReply() != 0) return std::nullopt;
  const ReplyBufferType& reply = link.ReplyBuffer();
  ShowReply(session.host, link.State(), reply);
  if (reply[0] != headerReply) return std::nullopt;
  return StreamHeader{ReadU32Le(&reply[kHeaderLengthOffset]), ReadU32Le(&reply[kHeaderCrcOffset])};
}

StreamEnd ReceiveBlockStream(Session& session, std::uint64_t length, const StreamRules& rules,
                             const std::function<bool(std::uint64_t offset, std::span<const std::uint8_t> data)>& take) {
  DeviceLink& link = session.link;
  Host& host = session.host;
  // A reference into the link's buffer: each WaitReply overwrites it, so take must copy the span's
  // bytes before returning.
  const ReplyBufferType& reply = link.ReplyBuffer();
  const std::size_t room = ReplyDataRoom(link.State());
  auto fail = [&](const std::string& what) {
    host.Log(ReadErrorLine(rules.name, what));
    return StreamEnd::Failed;
  };
  constexpr char kShort[] = "Не все данные получены!!! ";

  std::uint64_t received = 0;
  std::uint32_t lastBlock = 0;
  NewBlockWatch watch(host);
  // A length of 0 completes at once, without waiting for any reply.
  while (received < length) {
    if (link.WaitReply() != 0) return fail(kShort);
    ShowReply(host, link.State(), reply);
    if (reply[0] != reply::kDataBlock) return fail(rules.wrongReplyText);
    const std::uint32_t blockNumber = ReadU32Le(&reply[kBlockNumberOffset]);
    const std::size_t count = reply[kBlockCountOffset];
    char what[160];
    if (count > room) {
      std::snprintf(what, sizeof what, "Неверная длина блока данных (%zu байт, допустимо не более %zu)!!! ", count,
                    room);
      return fail(what);
    }
    // With a record size of 4, a count of 57 fails here.
    if (count % rules.recordSize != 0) {
      std::snprintf(what, sizeof what, "Длина блока данных (%zu байт) не кратна %zu!!! ", count, rules.recordSize);
      return fail(what);
    }
    if (blockNumber <= lastBlock) {  // a repetition
      if (!watch.KeepWaiting()) return fail(kShort);
    } else {
      // Blocks lost on the way leave a hole where the next data would go.
      if (rules.gapEndsStream && blockNumber != lastBlock + 1) return fail(kShort);
      // For example, with length 100 and 90 bytes in, a 57-byte block fails, so take never sees
      // data past length.
      if (received + count > length) return fail("Переполнение " + rules.name + "!!! ");
      watch.NewBlock();
      ++lastBlock;  // by one: a number beyond the next counts as the next
      if (!take(received, std::span<const std::uint8_t>(&reply[kBlockDataOffset], count))) return StreamEnd::TakeFailed;
      received += count;
    }
    host.SetProgressPosition(ProgressBarId::Transfer, ClampToInt(received));
    if (rules.breakAfterEachBlock) {
      host.ProcessEvents();
      if (host.TakeBreakRequest()) return StreamEnd::Break;
    }
  }
  return StreamEnd::Complete;
}

}  // namespace t4700::ops_detail
