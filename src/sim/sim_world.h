#pragma once
// The simulated world: the virtual units with their USB ports, the USBQRT-3
// modem, the air between them, a clock with a small scheduler, and the
// counters tests look at. Every HID call of the simulator ends up here, under
// one lock; replies are computed when a report is written and delivered
// through queues, so a run is repeatable for a given seed.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/hid_backend.h"
#include "sim/sim_modem.h"
#include "sim/sim_options.h"
#include "sim/sim_unit.h"

namespace t4700::sim {

struct SimCounters {
  std::uint64_t usbWrites = 0;          // output reports taken by a unit on USB
  std::uint64_t usbInputReports = 0;    // input reports fetched from a unit
  std::uint64_t usbFailedFetches = 0;   // fetches with nothing to give
  std::uint64_t modemWrites = 0;        // output reports taken by the modem
  std::uint64_t modemInputReports = 0;  // input reports the modem delivered
  std::uint64_t radioAttempts = 0;      // transmissions started by the modem
  std::uint64_t radioAcknowledged = 0;
  std::uint64_t radioLost = 0;          // payloads lost on the way to the unit
  std::uint64_t acksLost = 0;           // payloads the unit got whose acknowledgement was lost
  std::uint64_t unitCommands = 0;       // command blocks the first unit handled
  std::uint64_t restarts = 0;
  std::uint64_t monitorMessages = 0;    // service messages the modem received
};

struct LoggedCommand {
  UnitLink link;
  BlockBytes block;  // as the unit saw it (zero past byte 31 over radio)
};

class SimWorld : public std::enable_shared_from_this<SimWorld> {
 public:
  SimWorld(const SimOptions& options, const std::string& stateDir);
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  // The HID backend's view.
  std::vector<HidDeviceInfo> Enumerate();
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* error);

  // Tests' view. Unit 0 is the main unit; with two-units, unit 1 is the boot-mode one.
  SimCounters Counters() const;
  std::vector<LoggedCommand> Commands() const;  // what unit 0 received, oldest first
  void ClearCommands();
  UnitMemory Memory(int unit = 0) const;
  void SetMemory(UnitMemory memory, int unit = 0);  // saved to the state folder too
  bool UnitBootMode(int unit = 0) const;
  std::string UnitVersion(int unit = 0) const;
  bool UnitPaired() const;
  RadioAddress UnitAddress() const;
  bool UnitPresentOnUsb(int unit = 0);
  std::string StateError() const;
  ModemSnapshot Modem() const;
  std::size_t AirPending() const;  // unit payloads on the air not yet received
  std::size_t InputQueued() const;  // input reports waiting for a Read, all open devices
  // Queued ones and those read but not yet followed by the next Read: the
  // reports a reader thread has not finished with.
  std::size_t InputInFlight() const;
  FaultKnobs Faults() const;
  void SetFaults(const FaultKnobs& faults);
  // Devices that a fault unplugged come back (the modem powers up fresh).
  void Replug();
  // The modem's cable comes out now, as unplug-after would pull it; Replug puts it back.
  void UnplugModem();
  // Manual clock: moves time on and runs what falls due. Real clock: only runs what is due.
  void AdvanceTime(std::chrono::milliseconds step);

  // Calls of the open devices (see SimDevice).
  struct Handle;
  bool DeviceWrite(Handle& h, const std::uint8_t* data, std::size_t length);
  bool DeviceGetInputReport(Handle& h, std::uint8_t* data, std::size_t length);
  ReadStatus DeviceRead(Handle& h, std::uint8_t* data, std::size_t capacity, std::size_t* received);
  void DeviceCancelRead(Handle& h);
  void DeviceClose(Handle& h);

 private:
  struct Port;
  struct UnitSlot;
  struct AirPacket {
    std::uint8_t channel;
    RadioAddress address;
    Bytes payload;
  };
  struct InputReport {
    std::int64_t readyAtUs;
    Bytes bytes;
  };

  UnitSlot& SlotOf(int unit) const;  // 0: the main unit; 1: the second one, if any
  std::int64_t NowUs() const;
  void Pump();  // runs the scheduled events that are due
  void PaceDevice();  // the pace knob: a slow device answers each write and fetch late
  void Schedule(std::int64_t atUs, std::function<void()> event);
  void ScheduleMonitorTick(std::int64_t atUs);

  bool Present(const Port& port) const;
  bool Alive(const Handle& h) const;
  void Vanish(Port& port);  // open handles fail from now on
  void CountReport(Port& port);
  void Restart(std::size_t unitIndex, UnitRestart kind);
  void AfterCommand(std::size_t unitIndex, const UnitResponse& response);
  UnitResponse HandleCommand(std::size_t unitIndex, const BlockBytes& block, UnitLink link);

  void ModemWrite(const std::uint8_t* data, std::size_t length);
  bool Transmit(std::uint8_t channel, const RadioAddress& address, const Bytes& payload);
  void DeliverAir();
  void MonitorTick();
  void QueueModemReport(Bytes report);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  SimOptions options_;
  FaultKnobs faults_;
  SimRandom random_;
  std::chrono::steady_clock::time_point start_;
  std::int64_t manualNowUs_ = 0;
  std::multimap<std::int64_t, std::function<void()>> events_;

  std::vector<std::unique_ptr<UnitSlot>> units_;  // in USB listing order
  std::size_t mainUnit_ = 0;                      // index in units_ of unit 0
  std::unique_ptr<Port> modemPort_;
  SimModem modem_;
  std::deque<AirPacket> air_;
  std::size_t nextMessage_ = 0;
  std::vector<Handle*> handles_;

  SimCounters counters_;
  std::vector<LoggedCommand> commands_;
};

}  // namespace t4700::sim
