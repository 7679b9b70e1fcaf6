// The virtual unit's command dispatch, identity, pairing, calibration and restarts.
#include "sim/sim_unit.h"

#include <cstring>

#include "sim/sim_images.h"

namespace t4700::sim {
namespace {

constexpr std::uint16_t kLowestCalibration = 500;    // 5.00 V
constexpr std::uint16_t kHighestCalibration = 3600;  // 36.00 V
constexpr std::uint8_t kStatusUnknownError = 7;

void PutPadded(std::uint8_t* out, std::size_t width, const std::string& text) {
  std::memset(out, ' ', width);
  std::memcpy(out, text.data(), text.size() < width ? text.size() : width);
}

}  // namespace

BlockBytes ReplyWithCode(std::uint8_t code) {
  BlockBytes reply{};
  reply[0] = code;
  return reply;
}

SimUnit::SimUnit(UnitMemory memory, std::uint32_t serial, std::unique_ptr<StateStore> store, unsigned voiceCheckPolls)
    : memory_(std::move(memory)), serial_(serial), store_(std::move(store)), voiceCheckPolls_(voiceCheckPolls) {
  // The radio address comes from the serial number, so two units never share one.
  ownAddress_ = {0xE7, static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
                 static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(0x5A ^ (serial >> 24))};
  if (!memory_.bootMode && !memory_.FlashValid()) memory_.bootMode = true;  // nothing to run
  runningVersion_ = FirmwareVersionOf(memory_.flash.image);
}

std::string SimUnit::Version() const {
  return memory_.bootMode ? std::string(kLoaderVersion) : runningVersion_;
}

void SimUnit::SetMemory(UnitMemory memory) {
  memory_ = std::move(memory);
  runningVersion_ = FirmwareVersionOf(memory_.flash.image);
  for (MemoryPart part : {MemoryPart::TProg, MemoryPart::TProg2, MemoryPart::DataLog, MemoryPart::Flash,
                          MemoryPart::Voice, MemoryPart::Settings}) {
    Save(part);
  }
}

void SimUnit::Save(MemoryPart part) {
  if (store_) store_->Save(memory_, part);
}

void SimUnit::Restart(UnitRestart kind) {
  if (kind == UnitRestart::None) return;
  // The loader starts the firmware only when the flash check passes.
  memory_.bootMode = kind == UnitRestart::ToBoot || !memory_.FlashValid();
  if (!memory_.bootMode) runningVersion_ = FirmwareVersionOf(memory_.flash.image);
  paired_ = false;
  upload_ = Upload{};
  voiceCheck_ = VoiceCheck{};
  Save(MemoryPart::Settings);
}

UnitResponse SimUnit::Handle(const BlockBytes& command, UnitLink link, const FaultKnobs& faults) {
  UnitResponse response;
  const bool tableWriteEnds = command[0] == command::kEndUpload && !upload_.finished &&
                              (upload_.kind == UploadKind::TProg || upload_.kind == UploadKind::TProg2);
  if (!HandleCommon(command, link, &response)) {
    if (memory_.bootMode) HandleBoot(command, link, &response);
    else HandleConfig(command, link, faults, &response);
  }
  if (faults.storeWrong && tableWriteEnds && upload_.finishStatus == 0) {  // 0: accepted
    const bool tprog = upload_.kind == UploadKind::TProg;
    Bytes& stored = tprog ? memory_.tprog : memory_.tprog2;
    if (!stored.empty()) stored[0] ^= 0x01;
    Save(tprog ? MemoryPart::TProg : MemoryPart::TProg2);
  }
  if (faults.silent) response.replies.clear();
  return response;
}

bool SimUnit::HandleCommon(const BlockBytes& c, UnitLink link, UnitResponse* r) {
  switch (c[0]) {
    case command::kDeviceInfo:
      r->replies.push_back(DeviceInfo());
      return true;
    case command::kRadioConnect: {
      BlockBytes reply = ReplyWithCode(reply::kRadioConnect);
      std::memcpy(reply.data() + kUnitAddressOffset, ownAddress_.data(), ownAddress_.size());
      r->replies.push_back(reply);
      if (link == UnitLink::Radio) paired_ = true;
      return true;
    }
    case command::kLeaveRadio:  // leave the radio link: back to the pairing address
      if (link == UnitLink::Radio) paired_ = false;
      return true;
    case command::kKeepAlive:  // keep-alive
      return true;
    case command::kReset:
      r->restart = UnitRestart::Reset;
      return true;
    case command::kDataBlock:
      TakeBlock(c, link);
      return true;
    case command::kEndUpload:
      r->replies.push_back(EndUpload());
      return true;
    default:
      return false;
  }
}

void SimUnit::HandleConfig(const BlockBytes& c, UnitLink link, const FaultKnobs& faults, UnitResponse* r) {
  const bool usb = link == UnitLink::Usb;
  // Room for data in one 0x80 block: the reply less its 6 header bytes;
  // DataLog blocks carry whole 8-byte records only.
  const std::size_t tableRoom = (usb ? kBlockBytes : kRadioBytes) - kBlockDataOffset;
  const std::size_t logRoom = tableRoom / kDataLogRecordSize * kDataLogRecordSize;
  switch (c[0]) {
    case command::kCalibrate: r->replies.push_back(Calibrate(c)); break;
    case command::kReadTProg: Stream(reply::kTProgHeader, memory_.tprog, tableRoom, faults, r); break;
    case command::kReadTProg2: Stream(reply::kTProg2Header, memory_.tprog2, tableRoom, faults, r); break;
    case command::kReadDataLog: Stream(reply::kDataLogHeader, memory_.dataLog, logRoom, faults, r); break;
    case command::kStartTProgWrite: r->replies.push_back(StartTableWrite(c, UploadKind::TProg)); break;
    case command::kStartTProg2Write: r->replies.push_back(StartTableWrite(c, UploadKind::TProg2)); break;
    case command::kStartVoiceUpload: r->replies.push_back(StartVoiceUpload(c)); break;
    case command::kStartVoiceCheck:  // the check runs in the background; the unit answers nothing now
      voiceCheck_.started = true;
      voiceCheck_.pollsLeft = voiceCheckPolls_;
      break;
    case command::kPollVoiceCheck: r->replies.push_back(VoiceCheckPoll(faults)); break;
    case command::kVoiceInfo: r->replies.push_back(VoiceInfo()); break;
    case command::kFactoryValues: {
      memory_.tprog = FactoryTProg();
      Save(MemoryPart::TProg);
      BlockBytes reply = ReplyWithCode(reply::kFactoryValues);
      reply[kStatusOffset] = 0;
      r->replies.push_back(reply);
      break;
    }
    case command::kEnterBootFromUsb:
    case command::kEnterBootFromRadio:
      r->restart = UnitRestart::ToBoot;
      break;
    default: r->replies.push_back(ReplyWithCode(reply::kNotSupported)); break;
  }
}

void SimUnit::HandleBoot(const BlockBytes& c, UnitLink, UnitResponse* r) {
  switch (c[0]) {
    case command::kStartFirmwareUpload: r->replies.push_back(StartFirmwareUpload(c)); break;
    case command::kCheckFlashCrc:
      r->replies.push_back(FlashCheck());
      r->startFirmwareSoon = memory_.FlashValid();
      break;
    default: r->replies.push_back(ReplyWithCode(reply::kNotSupported)); break;
  }
}

BlockBytes SimUnit::DeviceInfo() const {
  BlockBytes reply = ReplyWithCode(reply::kDeviceInfo);
  PutPadded(reply.data() + kDeviceNameOffset, kDeviceNameLength, kUnitName);
  PutPadded(reply.data() + kFirmwareVersionOffset, kFirmwareVersionLength, Version());
  WriteU32Le(reply.data() + kSerialOffset, serial_);
  reply[kBootFlagOffset] = memory_.bootMode ? 1 : 0;
  return reply;
}

BlockBytes SimUnit::Calibrate(const BlockBytes& c) {
  const std::uint16_t value = ReadU16Le(c.data() + kCalibrationValueOffset);
  BlockBytes reply = ReplyWithCode(reply::kCalibration);
  if (value < kLowestCalibration || value > kHighestCalibration) {
    reply[kStatusOffset] = kStatusUnknownError;  // no supply voltage the unit could be running on
    return reply;
  }
  memory_.calibration = value;
  Save(MemoryPart::Settings);
  reply[kStatusOffset] = 0;
  return reply;
}

}  // namespace t4700::sim
