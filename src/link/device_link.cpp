#include "link/device_link.h"

#include <algorithm>
#include <string>

#include "common/byte_order.h"
#include "link/radio_registers.h"
#include "link/text.h"

namespace t4700 {
namespace {

using namespace nrf;  // NOLINT: the transceiver names read best unqualified here

constexpr int kSendAttempts = 200;
constexpr int kStatusPasses = 200;
constexpr int kReplyPolls = 200;
constexpr auto kStatusPassPause = std::chrono::milliseconds(1);
constexpr auto kReplyPollPause = std::chrono::milliseconds(10);
constexpr auto kChipEnablePulse = std::chrono::milliseconds(1);

constexpr char kNoAckLine[] =
    "**************** ERROR: Не удается соединиться с базовым блоком! **********************";
constexpr char kNoReplyLine[] = "Error! Нет ответа от QVX.";

std::uint32_t SwitchedChannel(std::uint32_t channel) {
  return channel == kFirstRadioChannel ? kSecondRadioChannel : kFirstRadioChannel;
}

}  // namespace

DeviceLink::DeviceLink(Host& host, std::unique_ptr<HidBackend> backend)
    : host_(host), hidLink_(std::move(backend)) {
  hidLink_.OnAfterReceive = [this](const std::uint8_t* data, std::size_t size) { HidLinkAfterReceive(data, size); };
  hidLink_.OnClose = [this] { HidLinkClose(); };
}

DeviceLink::~DeviceLink() = default;

// ---- modem operations ----------------------------------------------------

bool DeviceLink::ModemWrite(ModemKind kind, std::uint8_t byte2, const std::uint8_t* data, std::uint8_t count) {
  ReportBufferType report{};
  report[0] = kReportId;
  report[kModemKindOffset] = static_cast<std::uint8_t>(kind);
  report[kModemOperationOffset] = byte2;
  report[kModemCountOffset] = count;
  const std::size_t copied = std::min<std::size_t>(count, kRadioPayloadSize);
  if (data != nullptr) std::copy_n(data, copied, report.begin() + kModemDataOffset);
  return hidLink_.Write(report.data(), report.size());
}

bool DeviceLink::ModemChipEnable(bool high) { return ModemWrite(ModemKind::ChipEnable, high ? 1 : 0, nullptr, 0); }

bool DeviceLink::ModemCommand(std::uint8_t command, const std::uint8_t* data, std::uint8_t count) {
  if (count > kRadioPayloadSize) return false;
  return ModemWrite(ModemKind::TransceiverCommand, command, data, count);
}

bool DeviceLink::ModemWriteRegister(std::uint8_t reg, std::uint8_t value) {
  return ModemCommand(static_cast<std::uint8_t>(kWriteRegister | reg), &value, 1);
}

bool DeviceLink::ModemRequestStatus() {
  ReportBufferType report{};
  report[0] = kReportId;
  report[kModemKindOffset] = static_cast<std::uint8_t>(ModemKind::ReadStatus);
  report[kModemOperationOffset] = kStatus;
  report[kModemCountOffset] = 1;
  return hidLink_.Write(report.data(), report.size());
}

bool DeviceLink::ModemReceivePoll() { return ModemWrite(ModemKind::ReceivePoll, 0, nullptr, 0); }

bool DeviceLink::ModemBeforeTransmit() { return ModemWrite(ModemKind::BeforeTransmit, 0, nullptr, 0); }

void DeviceLink::PulseChipEnable() {
  ModemChipEnable(true);
  host_.Pause(kChipEnablePulse);
  ModemChipEnable(false);
}

void DeviceLink::ClearRadioStatus() {
  state_.RadioStatusReceived.store(false, std::memory_order_release);
  state_.RadioStatus.store(0, std::memory_order_relaxed);
}

// ---- sending -------------------------------------------------------------

int DeviceLink::SendCommand(const CommandBlock& block) {
  lastCommandCode_ = block[0];
  return state_.RadioMode.load() ? SendCommandRadio(block) : SendCommandUsb(block);
}

int DeviceLink::SendCommandUsb(const CommandBlock& block) {
  reportBuffer_[0] = kReportId;
  std::copy(block.begin(), block.end(), reportBuffer_.begin() + 1);
  if (!hidLink_.Write(reportBuffer_.data(), reportBuffer_.size())) {
    host_.Log(Format("Error! Команда 0x%02x не передана в устройство по USB.", block[0]));
    return 1;
  }
  return 0;
}

int DeviceLink::SendCommandRadio(const CommandBlock& block) {
  if (SendCommandRadioWithin(block, kSendAttempts)) return 0;
  host_.Log(kNoAckLine);
  host_.Log(std::string(87, '*'));
  host_.Log("");
  return 1;
}

int DeviceLink::SendCommandQuietly(const CommandBlock& block, int attempts) {
  lastCommandCode_ = block[0];
  if (!state_.RadioMode.load()) return SendCommandUsb(block);
  return SendCommandRadioWithin(block, attempts) ? 0 : 1;
}

bool DeviceLink::SendCommandRadioWithin(const CommandBlock& block, int attempts) {
  ModemChipEnable(false);
  ModemWriteRegister(kConfig, kConfigTransmit);
  ModemWriteRegister(kStatus, kStatusClearFlags);
  ModemCommand(kFlushTx, nullptr, 0);
  ModemCommand(kFlushRx, nullptr, 0);
  ModemBeforeTransmit();
  ModemWriteRegister(kRfChannel, static_cast<std::uint8_t>(state_.RadioChannel));

  reportBuffer_.fill(0);
  reportBuffer_[0] = kReportId;
  reportBuffer_[kModemKindOffset] = static_cast<std::uint8_t>(ModemKind::TransceiverCommand);
  reportBuffer_[kModemOperationOffset] = kWriteTxPayload;
  reportBuffer_[kModemCountOffset] = static_cast<std::uint8_t>(kRadioPayloadSize);
  std::copy_n(block.begin(), kRadioPayloadSize, reportBuffer_.begin() + kModemDataOffset);
  hidLink_.Write(reportBuffer_.data(), reportBuffer_.size());
  PulseChipEnable();

  host_.SetProgressRange(ProgressBarId::Radio, 0, attempts);
  host_.SetProgressPosition(ProgressBarId::Radio, 0);
  host_.SetChannelCaption(std::to_string(state_.RadioChannel));
  ClearRadioStatus();

  // A modem that went away ends the attempts at once instead of after all of them.
  for (int attempt = 0; attempt < attempts && hidLink_.Active(); ++attempt) {
    ModemRequestStatus();
    for (int pass = 0; pass < kStatusPasses && hidLink_.Active(); ++pass) {
      host_.Pause(kStatusPassPause);
      host_.ProcessEvents();
      if (state_.RadioStatusReceived.load(std::memory_order_acquire)) {
        if ((state_.RadioStatus.load(std::memory_order_relaxed) & (kStatusSent | kStatusRetryLimit)) != 0) break;
        state_.RadioStatusReceived.store(false, std::memory_order_release);
        ModemRequestStatus();
      }
    }
    if ((state_.RadioStatus.load(std::memory_order_acquire) & kStatusSent) != 0) return true;

    // Not acknowledged: try the other channel.
    ModemChipEnable(false);
    state_.RadioChannel = SwitchedChannel(state_.RadioChannel);
    ModemWriteRegister(kRfChannel, static_cast<std::uint8_t>(state_.RadioChannel));
    ModemWriteRegister(kStatus, kStatusClearFlags);
    ModemCommand(kFlushTx, nullptr, 0);
    ModemCommand(kFlushRx, nullptr, 0);
    ModemBeforeTransmit();
    hidLink_.Write(reportBuffer_.data(), reportBuffer_.size());
    PulseChipEnable();
    ClearRadioStatus();
    host_.SetProgressPosition(ProgressBarId::Radio, host_.ProgressPosition(ProgressBarId::Radio) + 1);
  }
  return false;
}

// ---- waiting for the reply -----------------------------------------------

int DeviceLink::WaitReply() { return state_.RadioMode.load() ? WaitReplyRadio() : WaitReplyUsb(); }

int DeviceLink::WaitReplyUsb() {
  reportBuffer_[0] = kReportId;
  if (!hidLink_.GetInputReport(reportBuffer_.data(), reportBuffer_.size())) {
    // Not reportBuffer_[1]: after the first reply of a stream it holds that reply, not the command.
    host_.Log(Format("Error! Нет ответа от устройства по USB на команду 0x%02x.", lastCommandCode_));
    return 1;
  }
  std::copy(reportBuffer_.begin() + 1, reportBuffer_.end(), replyBuffer_.begin());
  return 0;
}

int DeviceLink::WaitReplyRadio() {
  ModemWriteRegister(kConfig, kConfigReceive);
  ModemChipEnable(true);
  // Release: our last reads of ReplyBuffer come before the reader may write it again.
  state_.PayloadReceived.store(false, std::memory_order_release);
  ModemReceivePoll();
  bool received = false;
  for (int poll = 0; poll < kReplyPolls && hidLink_.Active(); ++poll) {
    host_.Pause(kReplyPollPause);
    host_.ProcessEvents();
    if (state_.PayloadReceived.load(std::memory_order_acquire)) {
      received = true;
      break;
    }
    ModemReceivePoll();
  }
  ModemChipEnable(false);
  if (!received) {
    host_.Log(kNoReplyLine);
    return 1;
  }
  return 0;
}

// ---- reader thread -------------------------------------------------------

void DeviceLink::HidLinkAfterReceive(const std::uint8_t* data, std::size_t size) {
  if (!state_.RadioMode.load() && !state_.MonitoringMode.load()) return;
  if (data == nullptr || size < kModemPayloadOffset) return;
  if (data[0] != kModemReportByte0 || data[1] != kModemReportByte1) return;

  if (data[kModemReportKindOffset] == kModemPayloadReport) {
    if (state_.MonitoringMode.load()) host_.Log(MonitoringLine(data, size));
    if (!state_.PayloadReceived.load(std::memory_order_acquire)) {
      const std::size_t available = std::min(size - kModemPayloadOffset, kRadioPayloadSize);
      std::copy_n(data + kModemPayloadOffset, available, replyBuffer_.begin());
      std::fill(replyBuffer_.begin() + static_cast<std::ptrdiff_t>(available),
                replyBuffer_.begin() + static_cast<std::ptrdiff_t>(kRadioPayloadSize), std::uint8_t{0});
      state_.PayloadReceived.store(true, std::memory_order_release);
    }
  } else if (data[kModemReportKindOffset] == kModemStatusReport) {
    state_.RadioStatus.store(data[kModemStatusOffset], std::memory_order_relaxed);
    state_.RadioStatusReceived.store(true, std::memory_order_release);
  }
}

std::string DeviceLink::MonitoringLine(const std::uint8_t* data, std::size_t size) const {
  // Offsets in the report of the message's fields; print no more than the
  // payload and the report actually hold.
  constexpr std::size_t kSerial = kModemPayloadOffset + kMonitorSerialOffset;
  constexpr std::size_t kTextFlag = kModemPayloadOffset + kMonitorTextFlagOffset;
  constexpr std::size_t kMessage = kModemPayloadOffset + kMonitorMessageOffset;
  std::uint8_t serialBytes[4] = {};  // a report cut short leaves the rest zero
  std::copy_n(data + kSerial, std::min(sizeof serialBytes, size > kSerial ? size - kSerial : 0), serialBytes);
  std::string line = TimeOfDay(host_.Now()) + Format(" SN=%08x ", ReadU32Le(serialBytes));

  const std::size_t payloadLength = std::min<std::size_t>(data[kModemPayloadLengthOffset], kRadioPayloadSize);
  const std::size_t reportEnd = std::min(size, kModemPayloadOffset + payloadLength);
  const bool asText = size > kTextFlag && data[kTextFlag] == 1;
  for (std::size_t i = kMessage; i < reportEnd; ++i) {
    line += asText ? Cp1251ByteToUtf8(data[i]) : Format("%02x", data[i]);
  }
  return line;
}

void DeviceLink::HidLinkClose() {
  // Nothing is left to keep alive; the next connect starts the keep-alive again.
  host_.SetTimerActive(TimerId::KeepAlive, false);
  host_.Log("Устройство отключено.");
  host_.EnableMenus(false);
}

}  // namespace t4700
