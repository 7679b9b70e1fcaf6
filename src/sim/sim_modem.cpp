#include "sim/sim_modem.h"

#include <algorithm>
#include <cstring>

namespace t4700::sim {
namespace {

constexpr std::uint8_t kPowerUp = 0x02, kPrimaryRx = 0x01;  // CONFIG bits

}  // namespace

void SimModem::PowerOn() {
  std::memset(regs_, 0, sizeof regs_);
  regs_[kRegConfig] = 0x08;
  regs_[kRegSetupAw] = 0x03;
  regs_[kRegSetupRetr] = 0x03;
  regs_[kRegRfCh] = 0x02;
  regs_[kRegRfSetup] = 0x0E;
  rxAddrP0_ = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};
  txAddr_ = rxAddrP0_;
  chipEnable_ = false;
  flags_ = 0;
  txFifo_.clear();
  rxFifo_.clear();
}

SimModem::Request SimModem::Apply(const std::uint8_t* report, std::size_t length) {
  if (length < kModemDataOffset || report[0] != kReportId) return Request::None;
  const auto kind = static_cast<ModemKind>(report[kModemKindOffset]);
  const std::uint8_t command = report[kModemOperationOffset];
  const std::size_t count = std::min<std::size_t>({report[kModemCountOffset], kRadioPayloadSize, length - kModemDataOffset});
  const std::uint8_t* data = report + kModemDataOffset;
  switch (kind) {
    case ModemKind::ChipEnable: {
      const bool rising = !chipEnable_ && command != 0;
      chipEnable_ = command != 0;
      const bool transmitter = (regs_[kRegConfig] & (kPowerUp | kPrimaryRx)) == kPowerUp;
      // A chip-enable pulse in transmit mode sends the head of the TX FIFO;
      // the chip refuses while MAX_RT is still set.
      if (rising && transmitter && !txFifo_.empty() && !(flags_ & kStatusMaxRt)) return Request::Transmit;
      return Request::None;
    }
    case ModemKind::TransceiverCommand:
      if ((command & nrf::kCommandMask) == nrf::kWriteRegister) {
        WriteRegister(command & nrf::kRegisterMask, data, count);
      } else if (command == nrf::kWriteTxPayload) {
        if (count > 0 && txFifo_.size() < kFifoDepth) txFifo_.emplace_back(data, data + count);
      } else if (command == nrf::kFlushTx) {
        txFifo_.clear();
      } else if (command == nrf::kFlushRx) {
        rxFifo_.clear();
      }
      return Request::None;
    case ModemKind::ReadStatus:
      return Request::Status;
    case ModemKind::ReceivePoll:
      return Request::ReceivePoll;
    default:  // kind 6 and anything else: nothing to do
      return Request::None;
  }
}

void SimModem::WriteRegister(std::uint8_t reg, const std::uint8_t* data, std::size_t count) {
  if (count == 0) return;
  if (reg == kRegStatus) {
    flags_ &= static_cast<std::uint8_t>(~(data[0] & (kStatusRxDr | kStatusTxDs | kStatusMaxRt)));
  } else if (reg == kRegRxAddrP0 || reg == kRegTxAddr) {
    RadioAddress& address = reg == kRegRxAddrP0 ? rxAddrP0_ : txAddr_;
    std::memcpy(address.data(), data, std::min(count, address.size()));
  } else if (reg < std::size(regs_)) {
    regs_[reg] = data[0];
  }
}

void SimModem::TransmitDone(bool acknowledged) {
  if (acknowledged) {
    txFifo_.pop_front();
    flags_ |= kStatusTxDs;
  } else {
    flags_ |= kStatusMaxRt;  // the payload stays in the FIFO until flushed
  }
}

bool SimModem::Listening() const {
  return chipEnable_ && (regs_[kRegConfig] & (kPowerUp | kPrimaryRx)) == (kPowerUp | kPrimaryRx);
}

bool SimModem::Offer(const Bytes& payload) {
  if (rxFifo_.size() >= kFifoDepth) return false;
  rxFifo_.push_back(payload);
  flags_ |= kStatusRxDr;
  return true;
}

std::optional<Bytes> SimModem::PopReceived() {
  if (rxFifo_.empty()) return std::nullopt;
  Bytes payload = std::move(rxFifo_.front());
  rxFifo_.pop_front();
  return payload;
}

std::uint8_t SimModem::Status() const {
  const std::uint8_t pipe = rxFifo_.empty() ? nrf::kStatusRxFifoEmpty : 0x00;  // else pipe 0
  const std::uint8_t txFull = txFifo_.size() >= kFifoDepth ? 0x01 : 0x00;
  return static_cast<std::uint8_t>(flags_ | pipe | txFull);
}

ModemSnapshot SimModem::Snapshot() const {
  return {regs_[kRegConfig], regs_[kRegSetupAw], regs_[kRegSetupRetr], regs_[kRegRfCh], regs_[kRegRfSetup],
          Status(), regs_[kRegDynpd], regs_[kRegFeature], rxAddrP0_, txAddr_, chipEnable_,
          txFifo_.size(), rxFifo_.size()};
}

}  // namespace t4700::sim
