#pragma once
// The report protocol: one command out, one reply back, over direct USB or
// through the USBQRT-3 radio modem. Holds the transport HidLink1, the link
// state, ReplyBuffer and ReportBuffer.
#include <cstdint>
#include <memory>
#include <string>

#include "link/hid_link.h"
#include "link/host.h"
#include "link/link_state.h"
#include "link/protocol.h"

namespace t4700 {

class DeviceLink {
 public:
  DeviceLink(Host& host, std::unique_ptr<HidBackend> backend);
  ~DeviceLink();

  // 0 = sent (over radio: acknowledged by the unit's transceiver), 1 = not
  // delivered (logged). Over USB a report the device did not take counts as not delivered.
  int SendCommand(const CommandBlock& block);
  // For a send that is a courtesy rather than part of an operation: over
  // radio at most attempts tries and no error lines (the caller says what
  // the failure means). Over USB the same as SendCommand.
  int SendCommandQuietly(const CommandBlock& block, int attempts);
  // 0 = a reply is in ReplyBuffer, 1 = no reply (logged). Over USB a failed
  // fetch is no reply: ReplyBuffer keeps what it held.
  int WaitReply();

  // Reader-thread handler of THidLink::OnAfterReceive.
  void HidLinkAfterReceive(const std::uint8_t* data, std::size_t size);
  // THidLink::OnClose: logs "Устройство отключено." and disables the device menus.
  void HidLinkClose();

  // Modem operations used by the connection procedures.
  bool ModemChipEnable(bool high);
  bool ModemCommand(std::uint8_t command, const std::uint8_t* data, std::uint8_t count);
  // reg: register number (radio_registers.h); sends the register-write command for it.
  bool ModemWriteRegister(std::uint8_t reg, std::uint8_t value);
  bool ModemRequestStatus();
  bool ModemReceivePoll();
  bool ModemBeforeTransmit();

  THidLink& HidLink1() { return hidLink_; }
  LinkState& State() { return state_; }
  const LinkState& State() const { return state_; }
  ReplyBufferType& ReplyBuffer() { return replyBuffer_; }
  const ReplyBufferType& ReplyBuffer() const { return replyBuffer_; }
  ReportBufferType& ReportBuffer() { return reportBuffer_; }
  Host& host() { return host_; }

 private:
  int SendCommandUsb(const CommandBlock& block);
  int SendCommandRadio(const CommandBlock& block);
  bool SendCommandRadioWithin(const CommandBlock& block, int attempts);
  int WaitReplyUsb();
  int WaitReplyRadio();
  bool ModemWrite(ModemKind kind, std::uint8_t byte2, const std::uint8_t* data, std::uint8_t count);
  void PulseChipEnable();
  void ClearRadioStatus();
  std::string MonitoringLine(const std::uint8_t* data, std::size_t size) const;

  Host& host_;
  LinkState state_;
  ReplyBufferType replyBuffer_{};
  ReportBufferType reportBuffer_{};
  std::uint8_t lastCommandCode_ = 0;  // named when its reply does not come
  THidLink hidLink_;  // last: its reader thread uses the members above
};

}  // namespace t4700
