/*
 * Simulates the units, the radio modem and the air between them behind a HID device interface,
 * under one mutex. A write to a unit's port runs the command through SimUnit at once and queues
 * its replies for GetInputReport; a write to the modem may transmit to the main unit, whose
 * replies wait on the air until DeliverAir offers them to a modem listening on the matching
 * channel and address. Delayed effects such as the end of a restart, the start of checked firmware
 * and monitor ticks are timed events in events_, run by Pump at the start of each locked entry
 * point. Each open device holds a Handle tied to its port's generation, so once the port vanishes
 * that handle fails until the device is opened again.
 */
#include "sim/sim_world.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "link/protocol.h"
#include "sim/sim_images.h"

namespace t4700::sim {
namespace {

constexpr std::size_t kReportLength = kReportSize;
constexpr std::size_t kMaxLoggedCommands = 100000;
// 200000 microseconds, a fifth of a second after the loader's reply.
constexpr std::int64_t kFirmwareStartDelayUs = 200000;

// Service messages of the units around: serial number, text or hex.
struct ServiceMessage {
  std::uint32_t serial;
  bool text;
  std::string_view body;
};
// MonitorTick hands these out in turn, starting over after the last one.
constexpr ServiceMessage kServiceMessages[] = {
    {0x00A1B2C3, true, "ARMED"},
    {0x00C0FFEE, true, "U=12.6V T=-5C"},
    {0x0BADF00D, false, std::string_view("\x01\x10\xFF\x7E\x00\x42", 6)},
    {0x00A1B2C3, true, "DISARMED by tag 2"},
    {0x00C0FFEE, false, "\x88\x88\x88\x88\x10\x27"},
    {0x0BADF00D, true, "ALARM: door open"},
};

}  // namespace

// One device the backend can list and open: the modem or a unit's USB side.
struct SimWorld::Port {
  std::string path;
  bool plugged = true;            // cable in (from the options)
  bool unpluggedByFault = false;  // unplug-after
  std::uint64_t generation = 0;   // bumped whenever the device goes away
  std::uint64_t reports = 0;
  UnitSlot* unit = nullptr;       // null for the modem
};

struct SimWorld::UnitSlot {
  std::unique_ptr<SimUnit> unit;
  bool onRadio = false;
  bool away = false;  // restarting
  std::uint64_t restarts = 0;  // a pending start of the firmware is void once this moved on
  Port usb;
  std::deque<BlockBytes> usbReplies;  // fetched one by one with GetInputReport
  std::optional<BlockBytes> lastUsbReply;  // what a stale unit gives once usbReplies is empty
};

// State of one open device; generation is the port's value when it was opened, compared by Alive.
struct SimWorld::Handle {
  Port* port = nullptr;
  std::uint64_t generation = 0;
  bool cancelled = false;
  bool reportInHand = false;  // read, and no Read since
  // Modem reports waiting for Read, each with the time it may be delivered.
  std::deque<InputReport> input;
};

namespace {

class SimDevice : public HidDevice {
 public:
  SimDevice(std::shared_ptr<SimWorld> world, std::unique_ptr<SimWorld::Handle> handle)
      : world_(std::move(world)), handle_(std::move(handle)) {}
  // Unregisters the handle so no more modem reports are queued to it; the shared world pointer
  // keeps SimWorld alive at least until this runs.
  ~SimDevice() override { world_->DeviceClose(*handle_); }

  HidAccess Access() const override { return HidAccess::ReadWrite; }
  std::size_t InputReportLength() const override { return kReportLength; }
  std::size_t OutputReportLength() const override { return kReportLength; }
  bool Write(const std::uint8_t* data, std::size_t length) override { return world_->DeviceWrite(*handle_, data, length); }
  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    return world_->DeviceGetInputReport(*handle_, data, length);
  }
  ReadStatus Read(std::uint8_t* data, std::size_t capacity, std::size_t* received) override {
    return world_->DeviceRead(*handle_, data, capacity, received);
  }
  void CancelRead() override { world_->DeviceCancelRead(*handle_); }

 private:
  std::shared_ptr<SimWorld> world_;
  std::unique_ptr<SimWorld::Handle> handle_;
};

}  // namespace

SimWorld::SimWorld(const SimOptions& options, const std::string& stateDir)
    : options_(options), faults_(options.faults), random_(options.seed), start_(std::chrono::steady_clock::now()) {
  // With two units the extra one takes index 0 and the main unit index 1, so mainUnit_ is 1; the
  // extra unit has no store, so its memory is never saved.
  if (options_.twoUnits) {
    // A second unit, in its boot loader, listed before the main one.
    auto slot = std::make_unique<UnitSlot>();
    UnitMemory memory = UnitMemory::Factory();
    memory.bootMode = true;
    slot->unit = std::make_unique<SimUnit>(std::move(memory), options_.serial + 1, nullptr, options_.voiceCheckPolls);
    slot->usb.path = "sim:unit1";
    units_.push_back(std::move(slot));
  }
  UnitMemory memory = UnitMemory::Factory();
  std::unique_ptr<StateStore> store;
  // An empty state folder means the main unit starts from factory memory and keeps nothing.
  if (!stateDir.empty()) {
    store = std::make_unique<StateStore>(stateDir);
    store->Load(&memory);
  }
  if (options_.bootMode) memory.bootMode = true;
  auto slot = std::make_unique<UnitSlot>();
  slot->unit = std::make_unique<SimUnit>(std::move(memory), options_.serial, std::move(store), options_.voiceCheckPolls);
  slot->onRadio = options_.unitOnRadio;
  slot->usb.path = "sim:unit0";
  slot->usb.plugged = options_.unitOnUsb;
  mainUnit_ = units_.size();
  units_.push_back(std::move(slot));
  // Each USB port points back to its own slot; a null pointer is what marks the modem's port.
  for (auto& s : units_) s->usb.unit = s.get();

  modemPort_ = std::make_unique<Port>();
  modemPort_->path = "sim:modem";
  modemPort_->plugged = options_.modemPlugged;
  modem_.PowerOn();
  // The first tick falls one period after start; with a period of 0 ScheduleMonitorTick schedules
  // nothing and no service messages are sent.
  ScheduleMonitorTick(NowUs() + std::int64_t{options_.msgPeriodMs} * 1000);
}

SimWorld::~SimWorld() = default;

// ---- clock and scheduler ----

std::int64_t SimWorld::NowUs() const {
  // The manual clock only moves in AdvanceTime, so with it nothing falls due on its own.
  if (options_.manualClock) return manualNowUs_;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

void SimWorld::Schedule(std::int64_t atUs, std::function<void()> event) { events_.emplace(atUs, std::move(event)); }

void SimWorld::Pump() {
  // The multimap keeps events sorted by time, and equal times in insertion order. An event is
  // moved out and erased before it runs because it may schedule more; one due at once still runs
  // in this loop.
  while (!events_.empty() && events_.begin()->first <= NowUs()) {
    auto event = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    event();
  }
}

void SimWorld::ScheduleMonitorTick(std::int64_t atUs) {
  if (options_.msgPeriodMs == 0) return;
  Schedule(atUs, [this, atUs] {
    MonitorTick();
    // A late tick (nobody called for a while) does not make up for the ones missed.
    std::int64_t next = atUs + std::int64_t{options_.msgPeriodMs} * 1000;
    // Example: with a 1000 ms period, a tick due at 1 s that runs at 3.5 s schedules the next for
    // max(2 s, 3.5 s) = 3.5 s, so it runs on this same Pump, and the one after is planned for 4.5
    // s.
    ScheduleMonitorTick(std::max(next, NowUs()));
  });
}

void SimWorld::AdvanceTime(std::chrono::milliseconds step) {
  std::lock_guard lock(mutex_);
  if (options_.manualClock) manualNowUs_ += std::chrono::duration_cast<std::chrono::microseconds>(step).count();
  Pump();
  // Readers waiting in DeviceRead under a manual clock sleep with no timeout and only wake on this
  // notify.
  changed_.notify_all();
}

// ---- devices ----

bool SimWorld::Present(const Port& port) const {
  if (!port.plugged || port.unpluggedByFault) return false;
  // A unit port also drops out of the listing while its unit is restarting.
  return port.unit == nullptr || !port.unit->away;
}

// A port that went away and came back has a new generation, so handles opened earlier stay dead
// and the device must be opened again.
bool SimWorld::Alive(const Handle& h) const { return Present(*h.port) && h.generation == h.port->generation; }

void SimWorld::Vanish(Port& port) {
  ++port.generation;
  changed_.notify_all();
}

void SimWorld::CountReport(Port& port) {
  ++port.reports;
  // A limit of 0 turns the fault off. With a limit of 3 the third counted report unplugs the port,
  // and the flag makes Vanish run only once until Replug clears it.
  if (faults_.unplugAfterReports != 0 && port.reports >= faults_.unplugAfterReports && !port.unpluggedByFault) {
    port.unpluggedByFault = true;
    Vanish(port);
  }
}

std::vector<HidDeviceInfo> SimWorld::Enumerate() {
  std::lock_guard lock(mutex_);
  Pump();
  std::vector<HidDeviceInfo> list;
  for (const auto& slot : units_) {
    // The product name reported depends on whether the unit is in its boot loader.
    if (Present(slot->usb)) list.push_back({slot->usb.path, slot->unit->BootMode() ? kUnitBootProduct : kUnitConfigProduct});
  }
  if (Present(*modemPort_)) list.push_back({modemPort_->path, kModemProductName});
  return list;
}

std::unique_ptr<HidDevice> SimWorld::Open(const std::string& path, std::string* error) {
  std::lock_guard lock(mutex_);
  Pump();
  // The modem's path is checked first, then each unit's; a unit path that matches overrides it.
  Port* port = modemPort_->path == path ? modemPort_.get() : nullptr;
  for (auto& slot : units_) {
    if (slot->usb.path == path) port = &slot->usb;
  }
  if (port == nullptr || !Present(*port)) {
    if (error) *error = "no such device: " + path;
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->port = port;
  handle->generation = port->generation;
  handles_.push_back(handle.get());
  // shared_from_this needs the world to be owned by a shared_ptr; each device then keeps it alive.
  return std::make_unique<SimDevice>(shared_from_this(), std::move(handle));
}

void SimWorld::DeviceClose(Handle& h) {
  std::lock_guard lock(mutex_);
  handles_.erase(std::remove(handles_.begin(), handles_.end(), &h), handles_.end());
}

void SimWorld::DeviceCancelRead(Handle& h) {
  std::lock_guard lock(mutex_);
  // Nothing shown clears this flag, so this Read and any later one on the handle returns
  // Cancelled.
  h.cancelled = true;
  changed_.notify_all();
}

void SimWorld::PaceDevice() {
  unsigned paceMs;
  {
    std::lock_guard lock(mutex_);
    paceMs = faults_.paceMs;
  }
  // The sleep comes after the lock is released, so other calls are not held up by the pace.
  if (paceMs) std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
}

bool SimWorld::DeviceWrite(Handle& h, const std::uint8_t* data, std::size_t length) {
  PaceDevice();
  std::lock_guard lock(mutex_);
  Pump();
  // A report starts with the report ID and carries at least one byte after it; the modem port
  // takes the report as written.
  if (!Alive(h) || data == nullptr || length < 2 || length > kReportLength || data[0] != kReportId) return false;
  Port& port = *h.port;
  if (port.unit == nullptr) {
    ++counters_.modemWrites;
    ModemWrite(data, length);
  } else {
    ++counters_.usbWrites;
    BlockBytes block{};
    // The block gets the bytes after the report ID; anything the report does not reach stays zero.
    std::memcpy(block.data(), data + 1, length - 1);
    const auto index = static_cast<std::size_t>(
        std::find_if(units_.begin(), units_.end(), [&](const auto& s) { return s.get() == port.unit; }) - units_.begin());
    UnitResponse response = HandleCommand(index, block, UnitLink::Usb);
    // The command's replies replace any left unfetched from the one before.
    port.unit->usbReplies.assign(response.replies.begin(), response.replies.end());
    AfterCommand(index, response);
  }
  // Every accepted write counts toward the unplug-after limit, on either kind of port.
  CountReport(port);
  return true;
}

bool SimWorld::DeviceGetInputReport(Handle& h, std::uint8_t* data, std::size_t length) {
  PaceDevice();
  std::lock_guard lock(mutex_);
  Pump();
  if (!Alive(h) || data == nullptr || length == 0 || data[0] != kReportId || h.port->unit == nullptr) return false;
  Port& port = *h.port;
  auto& queue = port.unit->usbReplies;
  // A negative staleAfterBlocks turns this off. Otherwise, once the queue runs dry, the reply
  // fetched last is handed out again, and lastUsbReply is dropped only by a restart.
  if (queue.empty() && faults_.staleAfterBlocks >= 0 && port.unit->lastUsbReply) {
    queue.push_back(*port.unit->lastUsbReply);  // the report it prepared last, again
  }
  if (queue.empty()) {  // nothing to give: the device stalls the request
    ++counters_.usbFailedFetches;
    CountReport(port);
    return false;
  }
  // Bytes past the report ID are zeroed first, so a buffer longer than a block ends in zeros and a
  // shorter one gets the first part of the reply.
  std::memset(data + 1, 0, length - 1);
  std::memcpy(data + 1, queue.front().data(), std::min(length - 1, kBlockBytes));
  port.unit->lastUsbReply = queue.front();
  queue.pop_front();
  ++counters_.usbInputReports;
  CountReport(port);
  return true;
}

ReadStatus SimWorld::DeviceRead(Handle& h, std::uint8_t* data, std::size_t capacity, std::size_t* received) {
  std::unique_lock lock(mutex_);
  // A new Read means the caller is done with the report it got last, which is what InputInFlight
  // counts.
  h.reportInHand = false;
  for (;;) {
    Pump();
    // Cancellation is checked before liveness, so a cancelled handle on a vanished port still
    // reports Cancelled.
    if (h.cancelled) return ReadStatus::Cancelled;
    if (!Alive(h)) return ReadStatus::Failed;
    const std::int64_t now = NowUs();
    if (!h.input.empty() && h.input.front().readyAtUs <= now) {
      const Bytes& report = h.input.front().bytes;
      // A report longer than the buffer is cut to capacity and the rest is dropped.
      const std::size_t n = std::min(capacity, report.size());
      if (data != nullptr) std::memcpy(data, report.data(), n);
      if (received != nullptr) *received = n;
      h.input.pop_front();
      h.reportInHand = true;
      if (h.port->unit == nullptr) ++counters_.modemInputReports;
      CountReport(*h.port);
      return ReadStatus::Report;
    }
    std::int64_t wakeUs = INT64_MAX;
    if (!events_.empty()) wakeUs = events_.begin()->first;
    if (!h.input.empty()) wakeUs = std::min(wakeUs, h.input.front().readyAtUs);
    // With a real clock the wait ends at the next event or the next report's ready time, converted
    // back to steady_clock time from start_; a manual clock or nothing pending waits for a notify.
    if (options_.manualClock || wakeUs == INT64_MAX) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, start_ + std::chrono::microseconds(wakeUs));
    }
  }
}

// ---- the unit ----

UnitResponse SimWorld::HandleCommand(std::size_t index, const BlockBytes& block, UnitLink link) {
  UnitSlot& slot = *units_[index];
  // Only the main unit's commands are counted and logged; past 100000 logged commands the rest go
  // unrecorded.
  if (index == mainUnit_) {
    ++counters_.unitCommands;
    if (commands_.size() < kMaxLoggedCommands) commands_.push_back({link, block});
    // Replies still on the air from the last command are dropped, over either link.
    air_.clear();  // a new command ends whatever the unit was still sending
  }
  slot.usbReplies.clear();
  return slot.unit->Handle(block, link, faults_);
}

void SimWorld::AfterCommand(std::size_t index, const UnitResponse& response) {
  // The restart runs first, so the counter captured below already counts it, and a firmware start
  // asked for with it still happens.
  if (response.restart != UnitRestart::None) Restart(index, response.restart);
  if (response.startFirmwareSoon) {
    // Once its reply is out, the loader starts the firmware it has just checked.
    const std::uint64_t restartsBefore = units_[index]->restarts;
    Schedule(NowUs() + kFirmwareStartDelayUs, [this, index, restartsBefore] {
      // Example: restarts is 4 at the reply; if anything restarts the unit within the delay it
      // becomes 5 and this start is skipped.
      if (units_[index]->restarts == restartsBefore) Restart(index, UnitRestart::Reset);
    });
  }
}

void SimWorld::Restart(std::size_t index, UnitRestart kind) {
  UnitSlot& slot = *units_[index];
  ++slot.restarts;
  slot.unit->Restart(kind);
  // The port is gone for restartMs: Vanish kills open handles, Enumerate and Open leave it out,
  // and leftover replies are forgotten.
  slot.away = true;
  slot.usbReplies.clear();
  slot.lastUsbReply.reset();
  if (index == mainUnit_) air_.clear();
  ++counters_.restarts;
  Vanish(slot.usb);
  Schedule(NowUs() + std::int64_t{options_.restartMs} * 1000, [this, index] {
    // Coming back leaves the generation alone; it was bumped when the unit went away, so old
    // handles stay dead.
    units_[index]->away = false;
    changed_.notify_all();
  });
}

// ---- the modem and the air ----

void SimWorld::QueueModemReport(Bytes report) {
  // Reports are padded with zeros to the full report length.
  report.resize(kReportLength, 0);
  // Pacing is real time; a manual clock (tests) delivers at once.
  const std::int64_t readyAt = NowUs() + (options_.manualClock ? 0 : std::int64_t{faults_.paceMs} * 1000);
  for (Handle* h : handles_) {
    // Each open, live modem handle gets its own copy; with none open the report is lost.
    if (h->port == modemPort_.get() && Alive(*h)) h->input.push_back({readyAt, report});
  }
  changed_.notify_all();
}

void SimWorld::ModemWrite(const std::uint8_t* data, std::size_t length) {
  // The air is offered under the modem's old settings and again under the new ones, since the
  // write may change channel, address or FIFO room, or put fresh unit replies on the air through
  // Transmit.
  DeliverAir();
  switch (modem_.Apply(data, length)) {
    case SimModem::Request::Transmit: {
      const ModemSnapshot s = modem_.Snapshot();
      const bool acknowledged = Transmit(s.rfCh, s.txAddr, modem_.TxHead());
      modem_.TransmitDone(acknowledged);
      break;
    }
    case SimModem::Request::Status:
      QueueModemReport({kModemReportByte0, kModemReportByte1, kModemStatusReport, 0, modem_.Status()});
      break;
    case SimModem::Request::ReceivePoll:
      if (auto payload = modem_.PopReceived()) {
        // The modem's report carries the payload length in its fifth byte and the payload after
        // it.
        Bytes report{kModemReportByte0, kModemReportByte1, kModemPayloadReport, 0, static_cast<std::uint8_t>(payload->size())};
        report.insert(report.end(), payload->begin(), payload->end());
        QueueModemReport(std::move(report));
      }
      break;
    case SimModem::Request::None: break;
  }
  DeliverAir();
}

bool SimWorld::Transmit(std::uint8_t channel, const RadioAddress& address, const Bytes& payload) {
  ++counters_.radioAttempts;
  UnitSlot& slot = *units_[mainUnit_];
  SimUnit& unit = *slot.unit;
  // Only the main unit is on the air; a second unit never hears the modem.
  if (!slot.onRadio || slot.away) return false;
  const bool channelHeard =
      options_.unitChannel == 0 ? (channel == kFirstRadioChannel || channel == kSecondRadioChannel) : channel == options_.unitChannel;
  const bool onPairing = address == kPairingAddress;
  // Unpaired, the unit listens on the pairing address; paired, on its own,
  // and still takes a new connect on the pairing address.
  const bool addressed = onPairing || (unit.Paired() && address == unit.OwnAddress());
  if (!channelHeard || !addressed) return false;
  const bool leaveLost = faults_.leaveUnheard && !payload.empty() && payload[0] == command::kLeaveRadio;
  // The random draw is skipped when a leave is dropped on purpose, which changes the later
  // sequence of draws for a given seed.
  if (leaveLost || random_.Chance(faults_.LossOn(channel))) {
    ++counters_.radioLost;
    return false;
  }
  // A paired unit on the pairing address takes only a connect; any other payload is dropped
  // without being handled, yet it may still be acknowledged below.
  const bool ignored = onPairing && unit.Paired() && (payload.empty() || payload[0] != command::kRadioConnect);
  if (!ignored) {
    BlockBytes block{};
    // Payload bytes past the radio size are cut off; the rest of the block stays zero.
    std::memcpy(block.data(), payload.data(), std::min(payload.size(), kRadioBytes));
    UnitResponse response = HandleCommand(mainUnit_, block, UnitLink::Radio);
    for (const BlockBytes& reply : response.replies) {
      // Each reply goes back on the command's own channel and address, cut to the radio payload
      // size.
      air_.push_back({channel, address, Bytes(reply.begin(), reply.begin() + kRadioBytes)});
    }
    AfterCommand(mainUnit_, response);
  }
  // Here the unit has already acted on the command even though the modem learns of a failed
  // transmission.
  if (random_.Chance(faults_.lostAck)) {
    ++counters_.acksLost;
    return false;
  }
  ++counters_.radioAcknowledged;
  return true;
}

void SimWorld::DeliverAir() {
  if (!Present(*modemPort_) || !modem_.Listening()) return;
  // The unit keeps resending its payloads until the modem listens on their
  // channel and address with room in its RX FIFO.
  for (auto it = air_.begin(); it != air_.end();) {
    if (it->channel != modem_.Channel() || it->address != modem_.RxAddress()) {
      ++it;
      continue;
    }
    // When the modem refuses a packet the loop stops, so the later packets wait behind it and
    // their order is kept.
    if (!modem_.Offer(it->payload)) break;
    it = air_.erase(it);
  }
}

void SimWorld::MonitorTick() {
  if (!Present(*modemPort_) || !modem_.Listening()) return;
  // Messages only come when the modem listens on the configured message channel at the monitor
  // address.
  if (modem_.Channel() != options_.msgChannel || modem_.RxAddress() != kMonitorAddress) return;
  // The index moves on even when the offer below fails, so a message the modem has no room for is
  // skipped.
  const ServiceMessage& m = kServiceMessages[nextMessage_++ % std::size(kServiceMessages)];
  // Bytes outside the serial, the text flag and the body stay zero.
  Bytes payload(kMonitorMessageOffset + m.body.size());
  WriteU32Le(payload.data() + kMonitorSerialOffset, m.serial);
  payload[kMonitorTextFlagOffset] = m.text ? 1 : 0;
  std::copy(m.body.begin(), m.body.end(), payload.begin() + kMonitorMessageOffset);
  if (modem_.Offer(payload)) ++counters_.monitorMessages;
}

// ---- tests' view ----

SimWorld::UnitSlot& SimWorld::SlotOf(int unit) const {
  // Example: with two units mainUnit_ is 1, so unit 1 gives units_[0], the extra boot-mode unit;
  // with one unit every number gives the main unit.
  if (unit != 0 && units_.size() > 1) return *units_[1 - mainUnit_];
  return *units_[mainUnit_];
}

SimCounters SimWorld::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::vector<LoggedCommand> SimWorld::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void SimWorld::ClearCommands() {
  std::lock_guard lock(mutex_);
  commands_.clear();
}

UnitMemory SimWorld::Memory(int unit) const {
  std::lock_guard lock(mutex_);
  return SlotOf(unit).unit->Memory();
}

void SimWorld::SetMemory(UnitMemory memory, int unit) {
  std::lock_guard lock(mutex_);
  SlotOf(unit).unit->SetMemory(std::move(memory));
}

bool SimWorld::UnitBootMode(int unit) const {
  std::lock_guard lock(mutex_);
  return SlotOf(unit).unit->BootMode();
}

std::string SimWorld::UnitVersion(int unit) const {
  std::lock_guard lock(mutex_);
  return SlotOf(unit).unit->Version();
}

bool SimWorld::UnitPresentOnUsb(int unit) {
  std::lock_guard lock(mutex_);
  Pump();
  return Present(SlotOf(unit).usb);
}

bool SimWorld::UnitPaired() const {
  std::lock_guard lock(mutex_);
  return units_[mainUnit_]->unit->Paired();
}

RadioAddress SimWorld::UnitAddress() const {
  std::lock_guard lock(mutex_);
  return units_[mainUnit_]->unit->OwnAddress();
}

std::string SimWorld::StateError() const {
  std::lock_guard lock(mutex_);
  return units_[mainUnit_]->unit->StateError();
}

ModemSnapshot SimWorld::Modem() const {
  std::lock_guard lock(mutex_);
  return modem_.Snapshot();
}

std::size_t SimWorld::AirPending() const {
  std::lock_guard lock(mutex_);
  return air_.size();
}

std::size_t SimWorld::InputQueued() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const Handle* h : handles_) n += h->input.size();
  return n;
}

std::size_t SimWorld::InputInFlight() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  // A report counts as in hand from the Read that returned it until that handle's next Read.
  for (const Handle* h : handles_) n += h->input.size() + (h->reportInHand ? 1 : 0);
  return n;
}

FaultKnobs SimWorld::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void SimWorld::SetFaults(const FaultKnobs& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
}

void SimWorld::Replug() {
  std::lock_guard lock(mutex_);
  // Only a modem a fault took away powers on afresh; one that was never pulled keeps its state.
  if (modemPort_->unpluggedByFault) modem_.PowerOn();
  modemPort_->unpluggedByFault = false;
  // Report counts start again from zero, so unplug-after counts afresh; generations are left as
  // they are, so old handles stay dead.
  modemPort_->reports = 0;
  for (auto& slot : units_) {
    slot->usb.unpluggedByFault = false;
    slot->usb.reports = 0;
  }
  changed_.notify_all();
}

void SimWorld::UnplugModem() {
  std::lock_guard lock(mutex_);
  modemPort_->unpluggedByFault = true;
  // Open modem handles fail from here on, and the modem is left out of Enumerate until Replug.
  Vanish(*modemPort_);
}

}  // namespace t4700::sim
