#pragma once
// The virtual T-4700 unit: the firmware in configuration mode and the boot
// loader, answering command blocks with the replies they call for. It knows
// nothing of reports or the air; SimWorld carries commands in and replies out.
// Its codes and layouts are the program's own (link/protocol.h), kept once:
// the tests spell them as plain numbers, and that is what catches a wrong one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "sim/sim_options.h"
#include "sim/unit_memory.h"

namespace t4700::sim {

inline constexpr std::size_t kBlockBytes = kCommandBlockSize;  // a command block or reply as it travels over USB
inline constexpr std::size_t kRadioBytes = kRadioPayloadSize;  // ... and over radio
using BlockBytes = std::array<std::uint8_t, kBlockBytes>;
using RadioAddress = RadioAddressBytes;

enum class UnitLink { Usb, Radio };
enum class UnitRestart { None, Reset, ToBoot };

struct UnitResponse {
  std::vector<BlockBytes> replies;  // in the order the unit sends them
  UnitRestart restart = UnitRestart::None;
  // The loader found a good image and starts it a moment after its reply.
  bool startFirmwareSoon = false;
};

class SimUnit {
 public:
  // store may be null: then nothing outlives the process.
  SimUnit(UnitMemory memory, std::uint32_t serial, std::unique_ptr<StateStore> store, unsigned voiceCheckPolls);

  // One command block (bytes past 31 are zero when it came over radio).
  UnitResponse Handle(const BlockBytes& command, UnitLink link, const FaultKnobs& faults);
  // The restart itself: mode after it, pairing and unfinished transfers forgotten.
  void Restart(UnitRestart kind);

  bool BootMode() const { return memory_.bootMode; }
  bool Paired() const { return paired_; }
  void Unpair() { paired_ = false; }
  const RadioAddress& OwnAddress() const { return ownAddress_; }
  std::uint32_t Serial() const { return serial_; }
  // The version the unit reports: the running firmware's, or the loader's in boot mode.
  std::string Version() const;

  const UnitMemory& Memory() const { return memory_; }
  // Replaces the memory and saves every part.
  void SetMemory(UnitMemory memory);
  std::string StateError() const { return store_ ? store_->SaveError() : std::string(); }

 private:
  enum class UploadKind { None, TProg, TProg2, Firmware, Voice };
  struct Upload {
    UploadKind kind = UploadKind::None;
    std::uint32_t expectedLength = 0;
    bool lengthKnown = true;
    std::uint32_t expectedCrc = 0;
    Bytes data;
    std::uint64_t received = 0;
    std::uint32_t lastBlock = 0;
    bool gap = false;       // a block number was skipped
    bool badBlock = false;  // a block announced more bytes than its command holds
    bool finished = false;
    std::uint8_t finishStatus = 0;
  };
  struct VoiceCheck {
    bool started = false;
    unsigned pollsLeft = 0;
  };

  void HandleConfig(const BlockBytes& c, UnitLink link, const FaultKnobs& faults, UnitResponse* r);
  void HandleBoot(const BlockBytes& c, UnitLink link, UnitResponse* r);
  bool HandleCommon(const BlockBytes& c, UnitLink link, UnitResponse* r);

  BlockBytes DeviceInfo() const;
  BlockBytes Calibrate(const BlockBytes& c);
  // Header and numbered 0x80 blocks of a read, with the stream faults applied.
  void Stream(std::uint8_t headerCode, const Bytes& data, std::size_t room, const FaultKnobs& faults, UnitResponse* r) const;

  BlockBytes StartTableWrite(const BlockBytes& c, UploadKind kind);
  BlockBytes StartFirmwareUpload(const BlockBytes& c);
  BlockBytes StartVoiceUpload(const BlockBytes& c);
  void TakeBlock(const BlockBytes& c, UnitLink link);
  BlockBytes EndUpload();
  std::uint8_t FinishStatus() const;
  void Commit();
  BlockBytes FlashCheck() const;
  BlockBytes VoiceCheckPoll(const FaultKnobs& faults);
  BlockBytes VoiceInfo() const;

  void Save(MemoryPart part);

  UnitMemory memory_;
  std::uint32_t serial_;
  std::unique_ptr<StateStore> store_;
  unsigned voiceCheckPolls_;
  RadioAddress ownAddress_{};
  bool paired_ = false;
  std::string runningVersion_;
  Upload upload_;
  VoiceCheck voiceCheck_;
};

BlockBytes ReplyWithCode(std::uint8_t code);

}  // namespace t4700::sim
