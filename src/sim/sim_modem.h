#pragma once
// The virtual USBQRT-3: an nRF24L01+ transceiver driven report by report.
// It keeps the registers the program writes, the chip-enable line and the
// FIFOs; SimWorld carries its transmissions over the air and its answers back.
#include <cstdint>
#include <deque>
#include <optional>

#include "link/protocol.h"
#include "link/radio_registers.h"
#include "sim/sim_bytes.h"
#include "sim/sim_unit.h"

namespace t4700::sim {

// Register numbers and STATUS bits of the transceiver.
// The transceiver's registers as the program names them (radio_registers.h).
inline constexpr std::uint8_t kRegConfig = nrf::kConfig, kRegSetupAw = nrf::kSetupAw, kRegSetupRetr = nrf::kSetupRetr,
                              kRegRfCh = nrf::kRfChannel, kRegRfSetup = nrf::kRfSetup, kRegStatus = nrf::kStatus,
                              kRegRxAddrP0 = nrf::kRxAddrP0, kRegTxAddr = nrf::kTxAddr, kRegDynpd = nrf::kDynpd,
                              kRegFeature = nrf::kFeature;
inline constexpr std::uint8_t kStatusRxDr = 0x40, kStatusTxDs = nrf::kStatusSent, kStatusMaxRt = nrf::kStatusRetryLimit;
inline constexpr std::size_t kFifoDepth = 3;

struct ModemSnapshot {
  std::uint8_t config, setupAw, setupRetr, rfCh, rfSetup, status, dynpd, feature;
  RadioAddress rxAddrP0, txAddr;
  bool chipEnable;
  std::size_t txFifo, rxFifo;
};

class SimModem {
 public:
  enum class Request { None, Transmit, Status, ReceivePoll };

  // One output report (report ID first). Returns what the world must do next.
  Request Apply(const std::uint8_t* report, std::size_t length);

  // The payload a transmission sends (the head of the TX FIFO), and its outcome.
  const Bytes& TxHead() const { return txFifo_.front(); }
  void TransmitDone(bool acknowledged);

  // Receiving: powered up as receiver with the chip enabled.
  bool Listening() const;
  std::uint8_t Channel() const { return regs_[kRegRfCh] & 0x7F; }
  const RadioAddress& RxAddress() const { return rxAddrP0_; }
  // A payload on the air for us; false when the RX FIFO is full (the sender retries).
  bool Offer(const Bytes& payload);
  std::optional<Bytes> PopReceived();

  std::uint8_t Status() const;
  ModemSnapshot Snapshot() const;
  void PowerOn();  // a freshly plugged modem

 private:
  void WriteRegister(std::uint8_t reg, const std::uint8_t* data, std::size_t count);

  std::uint8_t regs_[nrf::kRegisterMask + 1] = {};
  RadioAddress rxAddrP0_{};
  RadioAddress txAddr_{};
  bool chipEnable_ = false;
  std::uint8_t flags_ = 0;  // RX_DR, TX_DS, MAX_RT
  std::deque<Bytes> txFifo_;
  std::deque<Bytes> rxFifo_;
};

}  // namespace t4700::sim
