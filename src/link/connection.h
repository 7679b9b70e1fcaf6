#pragma once
// Connecting to the unit (USB, radio pairing), leaving the radio link,
// keep-alive and service-message monitoring.
#include <cstdint>

#include "link/device_link.h"
#include "link/protocol.h"

namespace t4700 {

inline constexpr int kKeepAlivePeriodMs = 90000;
inline constexpr int kMonitoringPollPeriodMs = 50;

void SetupRadio(DeviceLink& link);
void SetRadioAddress(DeviceLink& link, const std::uint8_t* address);

// Each returns true when the connect got as far as a device-information reply.
bool ConnectRadio(DeviceLink& link);       // MenuConnectPodmenuQRTClick
bool ConnectUsb(DeviceLink& link);         // MenuConnectPodmenuUSBClick
bool StartMonitoring(DeviceLink& link, std::uint8_t msgChannel);  // MenuConnectPodmenuMonitoringMsgClick
void LeaveRadio(DeviceLink& link);         // MenuConnectPodmenuQRTExitClick
// LeaveRadio with a short bound and no error lines; true when acknowledged.
bool LeaveRadioQuietly(DeviceLink& link, int attempts);

void StopKeepAlive(DeviceLink& link);
void ResumeKeepAlive(DeviceLink& link);
void KeepAliveTick(DeviceLink& link);      // Timer1Timer
void MonitoringPoll(DeviceLink& link);     // Timer2Timer

}  // namespace t4700
