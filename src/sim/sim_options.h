#pragma once
// Knobs of the simulator: which devices are plugged in, how the virtual unit
// behaves, and the faults it injects. Parsed from "--simulate=KNOB,KNOB=VALUE".
#include <cstdint>
#include <map>
#include <string>

namespace t4700::sim {

// Faults the air and the unit inject. A SimWorld holds a copy that tests may
// change at run time; random ones draw from the world's generator (seeded).
struct FaultKnobs {
  double loss = 0.0;                            // chance a payload to the unit is lost, any channel
  std::map<std::uint32_t, double> lossByChannel;  // overrides `loss` on one channel
  double lostAck = 0.0;    // the unit gets the payload, but its acknowledgement is lost
  bool silent = false;     // the unit's firmware never replies (its radio still acknowledges)
  int silentAfterBlocks = -1;  // >= 0: a stream stops after that many data blocks
  // >= 0: a stream stops after that many data blocks, and over USB every
  // fetch after it returns the unit's last report again (as many HID devices
  // answer a get-input-report with the report they prepared last).
  int staleAfterBlocks = -1;
  bool dupBlocks = false;   // every stream block is sent twice
  bool reorder = false;     // stream blocks 2 and 3 change places
  bool blockSkip = false;   // from block 2 on, stream block numbers run one too high
  bool overlong = false;    // stream block 2 announces one byte more than its reply can hold
  bool wrongReply = false;  // stream block 2 comes with a wrong reply code
  bool badCrc = false;      // the header of a table or DataLog read carries a wrong CRC-32
  std::uint64_t unplugAfterReports = 0;  // > 0: a device disappears after that many reports
  unsigned paceMs = 0;      // each report takes this long (1 = full-speed USB interrupt pacing)
  bool voiceCheckNeverEnds = false;      // the voice check answers "still running" forever
  bool leaveUnheard = false;  // the leave-radio command (0x7F) never reaches the unit
  bool storeWrong = false;  // a table write is accepted (0x90, 0), but the unit keeps byte 0 changed

  // Chance of loss on a channel.
  double LossOn(std::uint32_t channel) const {
    auto it = lossByChannel.find(channel);
    return it != lossByChannel.end() ? it->second : loss;
  }
};

struct SimOptions {
  bool unitOnUsb = true;     // the unit's USB cable is plugged in
  bool unitOnRadio = true;   // the unit is within reach of the modem
  bool modemPlugged = true;  // the USBQRT-3 modem is plugged in
  bool bootMode = false;     // the unit starts in its boot loader
  bool twoUnits = false;     // a second unit, in boot mode, is listed first on USB
  std::uint64_t seed = 1;
  std::uint32_t unitChannel = 0;   // 0: the unit answers on 55 and 117; else only on this channel
  std::uint8_t msgChannel = 5;     // channel of the service messages
  unsigned msgPeriodMs = 300;      // one service message every period while someone listens
  unsigned restartMs = 300;        // a restarting unit is away this long
  unsigned voiceCheckPolls = 3;    // polls that answer "still running" before the verdict
  std::uint32_t serial = 0x00A1B2C3;
  // Tests: time stands still except through SimWorld::AdvanceTime. Not a knob.
  bool manualClock = false;
  FaultKnobs faults;
};

}  // namespace t4700::sim
