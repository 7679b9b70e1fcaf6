#include <charconv>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "sim/sim_backend.h"

namespace t4700::sim {
namespace {

enum class ValueKind { None, Count, Probability, Channel, Hex };

struct KnobDesc {
  std::string_view name;  // a trailing '-' marks a prefix knob: "loss-55"
  ValueKind kind;
  std::string_view help;
  // Applies the parsed value (a count, a channel, a hex number or a probability in millionths).
  std::function<void(SimOptions&, std::uint64_t value, std::uint32_t suffix)> apply;
};

double Millionths(std::uint64_t v) { return static_cast<double>(v) / 1e6; }

const std::vector<KnobDesc>& Knobs() {
  static const std::vector<KnobDesc> knobs = {
      {"no-unit", ValueKind::None, "no unit at all, neither on USB nor on the air",
       [](SimOptions& o, auto, auto) { o.unitOnUsb = false; o.unitOnRadio = false; }},
      {"radio-only", ValueKind::None, "the unit is reachable over radio only (no USB cable)",
       [](SimOptions& o, auto, auto) { o.unitOnUsb = false; }},
      {"usb-only", ValueKind::None, "the unit is on USB only (out of radio reach)",
       [](SimOptions& o, auto, auto) { o.unitOnRadio = false; }},
      {"no-modem", ValueKind::None, "the USBQRT-3 modem is not plugged in",
       [](SimOptions& o, auto, auto) { o.modemPlugged = false; }},
      {"boot", ValueKind::None, "the unit starts in its boot loader (\"T-4700_boot\")",
       [](SimOptions& o, auto, auto) { o.bootMode = true; }},
      {"two-units", ValueKind::None, "a second unit in boot mode is listed on USB before the first",
       [](SimOptions& o, auto, auto) { o.twoUnits = true; }},
      {"seed", ValueKind::Count, "seed of the random faults (default 1)",
       [](SimOptions& o, std::uint64_t v, auto) { o.seed = v; }},
      {"serial", ValueKind::Hex, "the unit's serial number, hex (default A1B2C3)",
       [](SimOptions& o, std::uint64_t v, auto) { o.serial = static_cast<std::uint32_t>(v); }},
      {"unit-channel", ValueKind::Channel, "the unit answers on this radio channel only (default 55 and 117)",
       [](SimOptions& o, std::uint64_t v, auto) { o.unitChannel = static_cast<std::uint32_t>(v); }},
      {"msg-channel", ValueKind::Channel, "channel of the units' service messages (default 5)",
       [](SimOptions& o, std::uint64_t v, auto) { o.msgChannel = static_cast<std::uint8_t>(v); }},
      {"msg-period-ms", ValueKind::Count, "period of the service messages (default 300)",
       [](SimOptions& o, std::uint64_t v, auto) { o.msgPeriodMs = static_cast<unsigned>(v); }},
      {"restart-ms", ValueKind::Count, "how long a restarting unit is away (default 300)",
       [](SimOptions& o, std::uint64_t v, auto) { o.restartMs = static_cast<unsigned>(v); }},
      {"voice-check-polls", ValueKind::Count, "voice check polls answered \"running\" before the verdict (default 3)",
       [](SimOptions& o, std::uint64_t v, auto) { o.voiceCheckPolls = static_cast<unsigned>(v); }},
      {"loss", ValueKind::Probability, "chance (0..1) that a radio payload to the unit is lost",
       [](SimOptions& o, std::uint64_t v, auto) { o.faults.loss = Millionths(v); }},
      {"loss-", ValueKind::Probability, "chance of loss on channel CH only (e.g. loss-55=0.3)",
       [](SimOptions& o, std::uint64_t v, std::uint32_t ch) { o.faults.lossByChannel[ch] = Millionths(v); }},
      {"lost-ack", ValueKind::Probability, "chance that the unit gets a payload but its acknowledgement is lost",
       [](SimOptions& o, std::uint64_t v, auto) { o.faults.lostAck = Millionths(v); }},
      {"silent", ValueKind::None, "the unit never replies (its radio still acknowledges)",
       [](SimOptions& o, auto, auto) { o.faults.silent = true; }},
      {"silent-after", ValueKind::Count, "a stream stops after N data blocks",
       [](SimOptions& o, std::uint64_t v, auto) { o.faults.silentAfterBlocks = static_cast<int>(v); }},
      {"stale-after", ValueKind::Count,
       "a stream stops after N data blocks; over USB every fetch then returns the last report again",
       [](SimOptions& o, std::uint64_t v, auto) { o.faults.staleAfterBlocks = static_cast<int>(v); }},
      {"dup-blocks", ValueKind::None, "every stream block is sent twice",
       [](SimOptions& o, auto, auto) { o.faults.dupBlocks = true; }},
      {"reorder", ValueKind::None, "stream blocks 2 and 3 arrive in the wrong order",
       [](SimOptions& o, auto, auto) { o.faults.reorder = true; }},
      {"block-skip", ValueKind::None, "stream block numbers jump by one from block 2 on",
       [](SimOptions& o, auto, auto) { o.faults.blockSkip = true; }},
      {"overlong", ValueKind::None, "stream block 2 announces more bytes than its reply can hold",
       [](SimOptions& o, auto, auto) { o.faults.overlong = true; }},
      {"wrong-reply", ValueKind::None, "stream block 2 comes with a wrong reply code",
       [](SimOptions& o, auto, auto) { o.faults.wrongReply = true; }},
      {"bad-crc", ValueKind::None, "table and DataLog headers carry a wrong CRC-32",
       [](SimOptions& o, auto, auto) { o.faults.badCrc = true; }},
      {"unplug-after", ValueKind::Count, "the device in use disappears after N reports",
       [](SimOptions& o, std::uint64_t v, auto) { o.faults.unplugAfterReports = v; }},
      {"pace-ms", ValueKind::Count, "each report takes N ms (1 = full-speed USB)",
       [](SimOptions& o, std::uint64_t v, auto) { o.faults.paceMs = static_cast<unsigned>(v); }},
      {"voice-check-never-ends", ValueKind::None, "the unit's voice check answers \"running\" forever",
       [](SimOptions& o, auto, auto) { o.faults.voiceCheckNeverEnds = true; }},
      {"leave-unheard", ValueKind::None, "the leave-radio command never reaches the unit (it stays paired)",
       [](SimOptions& o, auto, auto) { o.faults.leaveUnheard = true; }},
      {"store-wrong", ValueKind::None, "a table write is accepted, but the unit keeps its first byte changed",
       [](SimOptions& o, auto, auto) { o.faults.storeWrong = true; }},
  };
  return knobs;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ParseUnsigned(std::string_view text, int base, std::uint64_t* value) {
  if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// "0.3", "1", ".25" -> millionths, exactly, without locale-dependent parsing.
bool ParseProbability(std::string_view text, std::uint64_t* millionths) {
  std::string_view whole = text, fraction;
  if (auto dot = text.find('.'); dot != std::string_view::npos) {
    whole = text.substr(0, dot);
    fraction = text.substr(dot + 1);
  }
  if (whole.empty() && fraction.empty()) return false;
  std::uint64_t w = 0;
  if (!whole.empty() && !ParseUnsigned(whole, 10, &w)) return false;
  if (w > 1 || fraction.size() > 6) return false;
  std::uint64_t f = 0;
  if (!fraction.empty() && !ParseUnsigned(fraction, 10, &f)) return false;
  for (std::size_t i = fraction.size(); i < 6; ++i) f *= 10;
  *millionths = w * 1000000 + f;
  return *millionths <= 1000000;
}

bool ParseValue(ValueKind kind, std::string_view text, std::uint64_t* value) {
  switch (kind) {
    case ValueKind::None: return false;
    case ValueKind::Count: return ParseUnsigned(text, 10, value) && *value <= 0xFFFFFFFFu;
    case ValueKind::Hex: return ParseUnsigned(text, 16, value) && *value <= 0xFFFFFFFFu;
    case ValueKind::Channel: return ParseUnsigned(text, 10, value) && *value <= 125;
    case ValueKind::Probability: return ParseProbability(text, value);
  }
  return false;
}

std::string_view ValueName(ValueKind kind) {
  switch (kind) {
    case ValueKind::None: return "";
    case ValueKind::Count: return "=N";
    case ValueKind::Hex: return "=HEX";
    case ValueKind::Channel: return "=CH";
    case ValueKind::Probability: return "=P";
  }
  return "";
}

}  // namespace

std::unique_ptr<SimOptions> ParseSimOptions(const std::string& knobs, std::string* error) {
  auto options = std::make_unique<SimOptions>();
  std::string_view rest = knobs;
  while (!rest.empty()) {
    auto comma = rest.find(',');
    std::string_view item = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (item.empty()) continue;

    auto eq = item.find('=');
    std::string_view key = Trim(item.substr(0, eq));
    std::optional<std::string_view> value;
    if (eq != std::string_view::npos) value = Trim(item.substr(eq + 1));

    const KnobDesc* desc = nullptr;
    std::uint32_t suffix = 0;
    for (const KnobDesc& k : Knobs()) {
      if (k.name.back() == '-') {
        std::uint64_t channel = 0;
        if (key.size() > k.name.size() && key.substr(0, k.name.size()) == k.name &&
            ParseUnsigned(key.substr(k.name.size()), 10, &channel) && channel <= 125) {
          desc = &k;
          suffix = static_cast<std::uint32_t>(channel);
          break;
        }
      } else if (key == k.name) {
        desc = &k;
        break;
      }
    }
    std::string itemText(item);
    if (desc == nullptr) {
      if (error) *error = "unknown simulator knob: " + itemText;
      return nullptr;
    }
    std::uint64_t parsed = 0;
    if (desc->kind == ValueKind::None) {
      if (value) {
        if (error) *error = "simulator knob takes no value: " + itemText;
        return nullptr;
      }
    } else if (!value || !ParseValue(desc->kind, *value, &parsed)) {
      if (error) *error = "bad value for simulator knob: " + itemText;
      return nullptr;
    }
    desc->apply(*options, parsed, suffix);
  }
  return options;
}

std::string SimOptionsHelp() {
  std::string text;
  for (const KnobDesc& k : Knobs()) {
    std::string name(k.name);
    if (name.back() == '-') name += "CH";
    name += ValueName(k.kind);
    text += "  " + name;
    text.append(name.size() < 26 ? 26 - name.size() : 1, ' ');
    text += k.help;
    text += '\n';
  }
  return text;
}

}  // namespace t4700::sim
