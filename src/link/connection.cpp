#include "link/connection.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "link/radio_registers.h"
#include "link/reply.h"

namespace t4700 {
namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool IsModem(const std::string& name) { return EqualIgnoringAsciiCase(name, kModemProductName); }
bool IsUnit(const std::string& name) {
  return name.find(kUnitBootProduct) != std::string::npos || name.find(kUnitConfigProduct) != std::string::npos;
}

// After "Not Found": a matching device that was left out of the list because
// it cannot be opened (no udev rule, most often) is named with the reason.
void LogRefused(DeviceLink& link, bool (*matches)(const std::string&)) {
  for (const THidLink::RefusedDevice& device : link.HidLink1().RefusedDevices()) {
    if (matches(device.product)) link.host().Log("Error! Не удалось открыть устройство: " + device.reason);
  }
}

// Index of the modem in DeviceList (the whole entry, letter case ignored), or -1.
int FindModem(const std::vector<std::string>& devices) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (IsModem(devices[i])) return static_cast<int>(i);
  }
  return -1;
}

void CommonStart(DeviceLink& link) {
  link.host().SetTimerActive(TimerId::KeepAlive, false);
  link.host().SetTimerActive(TimerId::Monitoring, false);
  link.State().ClearConnectionFlags();
  link.HidLink1().SetActive(false);
  link.HidLink1().RefreshDeviceList();
}

// The common start of a connect over the modem: its index in DeviceList, or
// -1 after saying it is not there.
int StartAndFindModem(DeviceLink& link) {
  CommonStart(link);
  const int modem = FindModem(link.HidLink1().DeviceList());
  if (modem < 0) {
    link.host().Log("USBQRT-3 Not Found !");
    LogRefused(link, IsModem);
  }
  return modem;
}

// Opens the selected device. A device that cannot be opened ends the connect
// with the reason, rather than letting every command fail without one.
bool OpenSelected(DeviceLink& link, int index) {
  link.HidLink1().SetDeviceIndex(index);
  link.HidLink1().SetActive(true);
  if (link.HidLink1().Active()) return true;
  link.host().Log("Error! Не удалось открыть устройство: " + link.HidLink1().LastOpenError());
  return false;
}

CommandBlock Command(std::uint8_t code) {
  CommandBlock block{};
  block[0] = code;
  return block;
}

// Sends the information request; on a reply shows it and offers the menus of the unit's mode.
bool AskDeviceInfo(DeviceLink& link) {
  if (link.SendCommand(Command(command::kDeviceInfo)) != 0) return false;
  if (link.WaitReply() != 0) return false;
  ShowReply(link.host(), link.State(), link.ReplyBuffer());
  link.host().EnableMenus(true);
  return true;
}

// The flags outlive a modem that went away; only an open modem is kept alive.
bool RadioLinkUp(DeviceLink& link) {
  const LinkState& state = link.State();
  return state.RadioMode && state.RadioConnected && link.HidLink1().Active();
}

}  // namespace

void SetupRadio(DeviceLink& link) {
  link.ModemWriteRegister(nrf::kConfig, nrf::kConfigTransmit);
  link.ModemWriteRegister(nrf::kSetupRetr, nrf::kSetupRetrValue);
  link.ModemWriteRegister(nrf::kRfSetup, nrf::kRfSetupValue);
  link.ModemWriteRegister(nrf::kSetupAw, nrf::kSetupAwValue);
  SetRadioAddress(link, kPairingAddress.data());
  link.ModemWriteRegister(nrf::kDynpd, nrf::kDynpdValue);
  link.ModemWriteRegister(nrf::kFeature, nrf::kFeatureValue);
}

void SetRadioAddress(DeviceLink& link, const std::uint8_t* address) {
  constexpr auto kSize = static_cast<std::uint8_t>(kRadioAddressSize);
  link.ModemCommand(nrf::kWriteRegister | nrf::kRxAddrP0, address, kSize);
  link.ModemCommand(nrf::kWriteRegister | nrf::kTxAddr, address, kSize);
}

bool ConnectRadio(DeviceLink& link) {
  Host& host = link.host();
  LinkState& state = link.State();
  const int modem = StartAndFindModem(link);
  if (modem < 0) return false;
  host.Log("USBQRT-3 found");
  if (!OpenSelected(link, modem)) return false;
  state.RadioMode = true;
  SetupRadio(link);

  if (link.SendCommand(Command(command::kRadioConnect)) != 0) return false;
  if (link.WaitReply() != 0) return false;
  ShowReply(host, state, link.ReplyBuffer());
  if (link.ReplyBuffer()[0] != reply::kRadioConnect) return false;  // radio mode, no unit

  // From now on the unit is reached on its own address.
  const ReplyBufferType& reply = link.ReplyBuffer();
  RadioAddressBytes unitAddress{};
  std::copy_n(reply.begin() + kUnitAddressOffset, unitAddress.size(), unitAddress.begin());
  SetRadioAddress(link, unitAddress.data());
  state.RadioConnected = true;

  if (link.SendCommand(Command(command::kDeviceInfo)) != 0) return false;  // keep-alive stays off
  bool answered = false;
  if (link.WaitReply() == 0) {
    ShowReply(host, state, link.ReplyBuffer());
    host.EnableMenus(true);
    answered = true;
  }
  ResumeKeepAlive(link);
  return answered;
}

bool ConnectUsb(DeviceLink& link) {
  Host& host = link.host();
  LinkState& state = link.State();
  CommonStart(link);
  const std::vector<std::string>& devices = link.HidLink1().DeviceList();
  int chosen = -1;
  // A later unit replaces an earlier choice; the mode flags of both stay set.
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].find(kUnitBootProduct) != std::string::npos) {
      chosen = static_cast<int>(i);
      state.BootMode = true;
    }
    if (devices[i].find(kUnitConfigProduct) != std::string::npos) {
      chosen = static_cast<int>(i);
      state.ConfigMode = true;
    }
  }
  if (chosen < 0) {
    host.Log("T-4700 Not Found !");
    LogRefused(link, IsUnit);
    return false;
  }
  host.Log(devices[static_cast<std::size_t>(chosen)] + " found");
  if (!OpenSelected(link, chosen)) return false;
  state.UsbConnected = true;
  return AskDeviceInfo(link);
}

bool StartMonitoring(DeviceLink& link, std::uint8_t msgChannel) {
  Host& host = link.host();
  const int modem = StartAndFindModem(link);
  if (modem < 0) return false;
  host.Log("System ready on CH" + std::to_string(msgChannel) + " ->");
  if (!OpenSelected(link, modem)) return false;
  link.State().MonitoringMode = true;

  SetupRadio(link);
  link.ModemWriteRegister(nrf::kConfig, nrf::kConfigReceive);
  link.ModemWriteRegister(nrf::kDynpd, nrf::kDynpdValue);
  link.ModemWriteRegister(nrf::kFeature, nrf::kFeatureValue);
  link.ModemWriteRegister(nrf::kRfChannel, msgChannel);
  SetRadioAddress(link, kMonitorAddress.data());
  link.ModemChipEnable(true);
  link.ModemReceivePoll();

  host.SetTimerActive(TimerId::Monitoring, true);
  host.EnableMenus(false);
  return true;
}

void LeaveRadio(DeviceLink& link) {
  StopKeepAlive(link);
  link.SendCommand(Command(command::kLeaveRadio));
  link.host().EnableMenus(false);
}

bool LeaveRadioQuietly(DeviceLink& link, int attempts) {
  StopKeepAlive(link);
  const bool delivered = link.SendCommandQuietly(Command(command::kLeaveRadio), attempts) == 0;
  link.host().EnableMenus(false);
  return delivered;
}

void StopKeepAlive(DeviceLink& link) { link.host().SetTimerActive(TimerId::KeepAlive, false); }

void ResumeKeepAlive(DeviceLink& link) {
  if (RadioLinkUp(link)) link.host().SetTimerActive(TimerId::KeepAlive, true);
}

void KeepAliveTick(DeviceLink& link) {
  if (RadioLinkUp(link)) link.SendCommand(Command(command::kKeepAlive));
}

void MonitoringPoll(DeviceLink& link) { link.ModemReceivePoll(); }

}  // namespace t4700
