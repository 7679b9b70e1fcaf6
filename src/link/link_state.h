#pragma once
// Connection state shared by the protocol, the reply interpreter and the menus.
// Flags touched by the reader thread are atomics: the reader writes the data,
// then sets the flag (release); the GUI thread reads the data after it has
// seen the flag (acquire).
#include <array>
#include <atomic>
#include <cstdint>

#include "link/protocol.h"

namespace t4700 {

using CommandBlock = std::array<std::uint8_t, kCommandBlockSize>;
using ReplyBufferType = std::array<std::uint8_t, kCommandBlockSize>;
using ReportBufferType = std::array<std::uint8_t, kReportSize>;

struct LinkState {
  std::atomic<bool> RadioMode{false};
  std::atomic<bool> RadioConnected{false};
  std::atomic<bool> UsbConnected{false};
  std::atomic<bool> BootMode{false};
  std::atomic<bool> ConfigMode{false};
  std::atomic<bool> MonitoringMode{false};
  std::uint32_t RadioChannel = kFirstRadioChannel;  // GUI thread only
  std::atomic<std::uint8_t> RadioStatus{0};
  std::atomic<bool> RadioStatusReceived{false};
  std::atomic<bool> PayloadReceived{false};
  // Serial number from the last device-information reply (0x92) of this
  // connection: backups of the unit's tables are named after it.
  std::atomic<std::uint32_t> UnitSerial{0};
  std::atomic<bool> UnitSerialKnown{false};

  // Clears the connection flags; RadioChannel is kept across connections.
  void ClearConnectionFlags() {
    RadioConnected = false;
    UsbConnected = false;
    RadioMode = false;
    BootMode = false;
    ConfigMode = false;
    MonitoringMode = false;
    UnitSerialKnown = false;
  }
};

}  // namespace t4700
