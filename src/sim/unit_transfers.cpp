// The virtual unit's block transfers: read streams out, table writes and
// uploads in, and the checks of what the flash holds.
#include <algorithm>
#include <cstring>

#include "firmware/voice_file.h"
#include "sim/sim_images.h"
#include "sim/sim_unit.h"

namespace t4700::sim {
namespace {

// Start statuses (0x81..0x84).
constexpr std::uint8_t kStartReady = 0;
constexpr std::uint8_t kStartBadSize = 1;
constexpr std::uint8_t kStartNotMultipleOf8 = 2;
constexpr std::uint8_t kStartIncompatible = 3;
// Transfer statuses (0x90).
constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kMissingData = 1;
constexpr std::uint8_t kBadCrc = 2;
constexpr std::uint8_t kLostPacket = 4;
constexpr std::uint8_t kBadLength = 5;
constexpr std::uint8_t kNotReady = 6;
// Voice check statuses (0x94).
constexpr std::uint8_t kCheckRunning = 1;
constexpr std::uint8_t kCheckCrcMismatch = 2;
constexpr std::uint8_t kCheckNoImage = 3;

constexpr std::uint8_t kWrongStreamCode = 0xC5;

// The voice store takes no image shorter than its header and CRC-32.
constexpr std::size_t kSmallestVoiceImage = kVoiceHeaderSize + 4;

struct StreamBlock {
  std::uint8_t code;
  std::uint32_t number;
  std::uint8_t count;
  std::size_t offset;  // of its data in the streamed bytes
  std::size_t length;  // data bytes actually carried
};

// What a voice image says of itself: length field, stored and computed CRC.
struct VoiceVerdict {
  std::uint8_t status;
  std::uint32_t length, storedCrc, computedCrc;
};

VoiceVerdict CheckVoice(const Bytes& voice) {
  if (voice.size() < kSmallestVoiceImage) return {kCheckNoImage, 0, 0, 0};
  const std::uint32_t covered = ReadU32Le(voice.data());
  if (covered != voice.size() - 4) return {kCheckNoImage, covered, 0, 0};
  const std::uint32_t stored = ReadU32Le(voice.data() + covered);
  const std::uint32_t computed = Crc32Of(std::span(voice.data(), covered));
  return {stored == computed ? kDone : kCheckCrcMismatch, covered, stored, computed};
}

std::string TrimmedName(const std::uint8_t* p, std::size_t width) {
  std::string name(reinterpret_cast<const char*>(p), width);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

}  // namespace

void SimUnit::Stream(std::uint8_t headerCode, const Bytes& data, std::size_t room, const FaultKnobs& faults,
                     UnitResponse* r) const {
  BlockBytes header = ReplyWithCode(headerCode);
  WriteU32Le(header.data() + kHeaderLengthOffset, static_cast<std::uint32_t>(data.size()));
  WriteU32Le(header.data() + kHeaderCrcOffset, Crc32Of(data) ^ (faults.badCrc ? 0x00010000u : 0u));
  r->replies.push_back(header);

  std::vector<StreamBlock> blocks;
  for (std::size_t offset = 0; offset < data.size(); offset += room) {
    const std::size_t n = std::min(room, data.size() - offset);
    blocks.push_back({reply::kDataBlock, static_cast<std::uint32_t>(blocks.size() + 1), static_cast<std::uint8_t>(n), offset, n});
  }
  if (!blocks.empty()) {
    StreamBlock& second = blocks[std::min<std::size_t>(1, blocks.size() - 1)];
    if (faults.overlong) second.count = static_cast<std::uint8_t>(room + 1);
    if (faults.wrongReply) second.code = kWrongStreamCode;
    if (faults.blockSkip) {
      for (std::size_t i = 1; i < blocks.size(); ++i) blocks[i].number += 1;
    }
    if (faults.reorder && blocks.size() >= 2) {
      const std::size_t first = blocks.size() >= 3 ? 1 : 0;
      std::swap(blocks[first], blocks[first + 1]);
    }
  }

  std::size_t sent = 0;
  std::size_t limit = SIZE_MAX;
  for (const int after : {faults.silentAfterBlocks, faults.staleAfterBlocks}) {
    if (after >= 0) limit = std::min(limit, static_cast<std::size_t>(after));
  }
  for (const StreamBlock& b : blocks) {
    BlockBytes reply = ReplyWithCode(b.code);
    WriteU32Le(reply.data() + kBlockNumberOffset, b.number);
    reply[kBlockCountOffset] = b.count;
    std::memcpy(reply.data() + kBlockDataOffset, data.data() + b.offset, b.length);
    for (int copy = 0; copy < (faults.dupBlocks ? 2 : 1); ++copy) {
      if (sent++ >= limit) return;
      r->replies.push_back(reply);
    }
  }
}

BlockBytes SimUnit::StartTableWrite(const BlockBytes& c, UploadKind kind) {
  const std::size_t size = kind == UploadKind::TProg ? kTProgSize : kTProg2Size;
  BlockBytes reply = ReplyWithCode(kind == UploadKind::TProg ? reply::kStartTProgWrite : reply::kStartTProg2Write);
  const std::uint32_t length = ReadU32Le(c.data() + kHeaderLengthOffset);
  upload_ = Upload{};
  if (length != size) {
    reply[kStatusOffset] = kStartBadSize;
    return reply;
  }
  upload_.kind = kind;
  upload_.expectedLength = length;
  upload_.expectedCrc = ReadU32Le(c.data() + kHeaderCrcOffset);
  reply[kStatusOffset] = kStartReady;
  return reply;
}

BlockBytes SimUnit::StartFirmwareUpload(const BlockBytes& c) {
  // The loader's words come in the order 44, 40, 32, 36, then the device name.
  const std::uint32_t imageLength = ReadU32Le(c.data() + kFirmwareStartWordsOffset + 8);
  const std::uint32_t imageCrc = ReadU32Le(c.data() + kFirmwareStartWordsOffset + 12);
  BlockBytes reply = ReplyWithCode(reply::kStartFirmwareUpload);
  upload_ = Upload{};
  if (TrimmedName(c.data() + kFirmwareStartDeviceOffset, kFirmwareStartDeviceLength) != kUnitName) {
    reply[kStatusOffset] = kStartIncompatible;
    return reply;
  }
  if (imageLength > kFlashCapacity) {
    reply[kStatusOffset] = kStartBadSize;
    return reply;
  }
  if (imageLength % 8 != 0) {
    reply[kStatusOffset] = kStartNotMultipleOf8;
    return reply;
  }
  upload_.kind = UploadKind::Firmware;
  upload_.lengthKnown = imageLength != 0;
  upload_.expectedLength = upload_.lengthKnown ? imageLength : kFlashCapacity;
  upload_.expectedCrc = imageCrc;
  // The loader erases the flash before it takes the first block.
  memory_.flash = FlashContent{};
  memory_.flash.storedCrc = imageCrc;
  Save(MemoryPart::Settings);
  Save(MemoryPart::Flash);
  reply[kStatusOffset] = kStartReady;
  return reply;
}

BlockBytes SimUnit::StartVoiceUpload(const BlockBytes& c) {
  const std::uint32_t length = ReadU32Le(c.data() + kHeaderLengthOffset);
  BlockBytes reply = ReplyWithCode(reply::kStartVoiceUpload);
  upload_ = Upload{};
  if (length < kSmallestVoiceImage || length > kVoiceCapacity) {
    reply[kStatusOffset] = kStartBadSize;
    return reply;
  }
  upload_.kind = UploadKind::Voice;
  upload_.expectedLength = length;
  reply[kStatusOffset] = kStartReady;
  return reply;
}

void SimUnit::TakeBlock(const BlockBytes& c, UnitLink link) {
  Upload& u = upload_;
  if (u.kind == UploadKind::None || u.finished) return;
  const std::uint32_t number = ReadU32Le(c.data() + kBlockNumberOffset);
  if (number <= u.lastBlock) return;  // a repetition
  if (number != u.lastBlock + 1) u.gap = true;
  u.lastBlock = number;
  const std::size_t count = c[kBlockCountOffset];
  const std::size_t room = (link == UnitLink::Usb ? kBlockBytes : kRadioBytes) - kBlockDataOffset;
  if (count > room) {
    u.badBlock = true;
    return;
  }
  const std::size_t space = u.expectedLength > u.data.size() ? u.expectedLength - u.data.size() : 0;
  u.data.insert(u.data.end(), c.data() + kBlockDataOffset, c.data() + kBlockDataOffset + std::min(count, space));
  u.received += count;
}

std::uint8_t SimUnit::FinishStatus() const {
  const Upload& u = upload_;
  if (u.badBlock) return kBadLength;
  if (u.received > u.expectedLength) return kBadLength;
  if (u.lengthKnown && u.received < u.expectedLength) return kMissingData;
  if (u.gap) return kLostPacket;
  if ((u.kind == UploadKind::TProg || u.kind == UploadKind::TProg2) && Crc32Of(u.data) != u.expectedCrc) return kBadCrc;
  return kDone;
}

BlockBytes SimUnit::EndUpload() {
  BlockBytes reply = ReplyWithCode(reply::kTransferStatus);
  Upload& u = upload_;
  if (u.kind == UploadKind::None) {
    reply[kStatusOffset] = kNotReady;
    return reply;
  }
  if (!u.finished) {  // a repeated end request gets the same verdict again
    u.finishStatus = FinishStatus();
    u.finished = true;
    if (u.finishStatus == kDone) Commit();
  }
  reply[kStatusOffset] = u.finishStatus;
  return reply;
}

void SimUnit::Commit() {
  Upload& u = upload_;
  switch (u.kind) {
    case UploadKind::TProg:
      memory_.tprog = u.data;
      Save(MemoryPart::TProg);
      break;
    case UploadKind::TProg2:
      memory_.tprog2 = u.data;
      Save(MemoryPart::TProg2);
      break;
    case UploadKind::Firmware:
      memory_.flash.image = u.data;
      memory_.flash.storedCrc = u.expectedCrc;
      memory_.flash.programmed = true;
      Save(MemoryPart::Flash);
      Save(MemoryPart::Settings);
      break;
    case UploadKind::Voice:
      memory_.voice = u.data;
      voiceCheck_ = VoiceCheck{};
      Save(MemoryPart::Voice);
      break;
    case UploadKind::None: break;
  }
  u.data = Bytes{};
}

BlockBytes SimUnit::FlashCheck() const {
  BlockBytes reply = ReplyWithCode(reply::kFlashCheck);
  reply[kStatusOffset] = memory_.FlashValid() ? 0 : 1;
  WriteU32Le(reply.data() + kCheckLengthOffset, static_cast<std::uint32_t>(memory_.flash.image.size()));
  WriteU32Le(reply.data() + kCheckStoredCrcOffset, memory_.flash.storedCrc);
  WriteU32Le(reply.data() + kCheckComputedCrcOffset, Crc32Of(memory_.flash.image));
  return reply;
}

BlockBytes SimUnit::VoiceCheckPoll(const FaultKnobs& faults) {
  const VoiceVerdict verdict = CheckVoice(memory_.voice);
  BlockBytes reply = ReplyWithCode(reply::kVoiceCheck);
  WriteU32Le(reply.data() + kCheckLengthOffset, verdict.length);
  if (faults.voiceCheckNeverEnds || (voiceCheck_.started && voiceCheck_.pollsLeft > 0)) {
    if (voiceCheck_.pollsLeft > 0) --voiceCheck_.pollsLeft;
    reply[kStatusOffset] = kCheckRunning;
    return reply;
  }
  voiceCheck_.started = false;  // a poll without a started check reports at once
  reply[kStatusOffset] = verdict.status;
  WriteU32Le(reply.data() + kCheckStoredCrcOffset, verdict.storedCrc);
  WriteU32Le(reply.data() + kCheckComputedCrcOffset, verdict.computedCrc);
  return reply;
}

BlockBytes SimUnit::VoiceInfo() const {
  BlockBytes reply = ReplyWithCode(reply::kVoiceInfo);
  const Bytes& voice = memory_.voice;
  const VoiceVerdict verdict = CheckVoice(voice);
  if (voice.size() >= kVoiceHeaderSize) {
    std::memcpy(reply.data() + kVoiceNameOffset, voice.data() + kVoiceVersionOffset, kVoiceNameLength);
  }
  WriteU32Le(reply.data() + kVoiceLengthOffset, verdict.length);
  WriteU32Le(reply.data() + kVoiceCrcOffset, verdict.storedCrc);
  WriteU32Le(reply.data() + kVoiceFlashIdOffset, kVoiceFlashId);
  return reply;
}

}  // namespace t4700::sim
