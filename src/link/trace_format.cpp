/*
 * Turns trace events into text lines and reads a trace file back into events. FormatTraceLine
 * writes the sequence number, time, kind name and direction, then the fields for that kind. It
 * quotes strings with Quoted, dumps reports with HexBytes, and appends a note from DescribeReport.
 * ParseTrace reads lines through ReadBoundedLine, checks the header against kTraceMagic, and hands
 * every other line to ParseEventLine, which splits it with LineReader and fills the event in
 * ParseFields. The kKinds and kAccesses tables drive both writing and reading, so a name changed
 * there changes both sides at once.
 */
#include "link/trace_format.h"

#include <charconv>
#include <cstdio>

#include "link/protocol.h"
#include "link/radio_registers.h"

namespace t4700 {

namespace {

// One row per event kind: its word in a trace line, and whether it comes from the device (written
// "<") or from the program (written ">").
struct NamedKind {
  TraceEventKind kind;
  std::string_view name;
  bool deviceSide;
};
constexpr NamedKind kKinds[] = {
    {TraceEventKind::Enumerate, "enum", true}, {TraceEventKind::Open, "open", false},
    {TraceEventKind::Close, "close", false},   {TraceEventKind::Write, "write", false},
    {TraceEventKind::Get, "get", true},        {TraceEventKind::Read, "read", true},
    {TraceEventKind::Gone, "gone", true},
};

struct NamedAccess {
  HidAccess access;
  std::string_view name;
};
// Access names for open lines; an open with no access is written "failed", which is not in this
// table.
constexpr NamedAccess kAccesses[] = {
    {HidAccess::ReadWrite, "rw"}, {HidAccess::Read, "r"}, {HidAccess::Write, "w"}, {HidAccess::None, "none"}};

// Two lower-case hex digits with a 0x prefix: 10 gives "0x0a".
std::string Hex2(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

// Wraps text in double quotes, backslash-escapes quote and backslash, and writes every byte
// outside printable ASCII as \xNN, so a product string holding a newline or multi-byte UTF-8 stays
// on one line; LineReader::Next undoes exactly these three escapes.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Names for the registers a note spells out; any other number returns empty and the caller prints
// it in hex instead.
std::string_view RegisterName(std::uint8_t reg) {
  switch (reg) {
    case nrf::kConfig: return "CONFIG";
    case nrf::kSetupAw: return "SETUP_AW";
    case nrf::kSetupRetr: return "SETUP_RETR";
    case nrf::kRfChannel: return "RF_CH";
    case nrf::kRfSetup: return "RF_SETUP";
    case nrf::kStatus: return "STATUS";
    case nrf::kRxAddrP0: return "RX_ADDR_P0";
    case nrf::kTxAddr: return "TX_ADDR";
    case nrf::kDynpd: return "DYNPD";
    case nrf::kFeature: return "FEATURE";
    default: return "";
  }
}

// Describes an output report to the modem: a report too short to reach the data, or one with
// another report ID, gets no note. The kind byte picks a fixed phrase, and only TransceiverCommand
// goes on to decode the command byte.
std::string DescribeModemWrite(const std::uint8_t* b, std::size_t size) {
  if (size < kModemDataOffset || b[0] != kReportId) return "";
  const std::uint8_t command = b[kModemOperationOffset];
  const std::uint8_t* data = b + kModemDataOffset;
  // The count byte is clamped to the bytes actually present after the data offset, so a count of 5
  // with 3 data bytes reads only 3.
  const std::size_t count = std::min<std::size_t>(b[kModemCountOffset], size - kModemDataOffset);
  switch (static_cast<ModemKind>(b[kModemKindOffset])) {
    case ModemKind::ChipEnable: return command != 0 ? "CE high" : "CE low";
    case ModemKind::ReadStatus: return "read STATUS";
    case ModemKind::ReceivePoll: return "receive poll";
    case ModemKind::BeforeTransmit: return "before transmit";
    case ModemKind::TransceiverCommand: break;
    default: return "";
  }
  // A TX payload shows only its first data byte; register writes show one byte as 0x.. and several
  // as a spaced hex list, and an unnamed register is given by number.
  if (command == nrf::kWriteTxPayload) return count > 0 ? "W_TX_PAYLOAD command " + Hex2(data[0]) : "W_TX_PAYLOAD";
  if (command == nrf::kFlushTx) return "FLUSH_TX";
  if (command == nrf::kFlushRx) return "FLUSH_RX";
  // Any command that is neither a register write nor one of the three above gets no note.
  if ((command & nrf::kCommandMask) != nrf::kWriteRegister) return "";
  const std::uint8_t number = command & nrf::kRegisterMask;
  const std::string_view reg = RegisterName(number);
  std::string note = reg.empty() ? "W_REGISTER " + Hex2(number) : std::string(reg);
  if (count == 1) return note + "=" + Hex2(data[0]);
  return count > 0 ? note + "=" + HexBytes(data, count) : note;
}

// Describes a modem input report, which must start with two fixed bytes and reach the payload
// offset; a status report lists the sent and retry-limit bits it has, a payload report its length
// byte and, when present, its first byte.
std::string DescribeModemInput(const std::uint8_t* b, std::size_t size) {
  if (size < kModemPayloadOffset || b[0] != kModemReportByte0 || b[1] != kModemReportByte1) return "";
  if (b[kModemReportKindOffset] == kModemStatusReport) {
    const std::uint8_t status = b[kModemStatusOffset];
    std::string note = "STATUS " + Hex2(status);
    if (status & nrf::kStatusSent) note += " sent";
    if (status & nrf::kStatusRetryLimit) note += " retry limit";
    return note;
  }
  if (b[kModemReportKindOffset] == kModemPayloadReport) {
    const std::uint8_t length = b[kModemPayloadLengthOffset];
    std::string note = "payload of " + std::to_string(length);
    // Only the byte at the payload offset is read, and only when the report reaches past that
    // offset, so a length byte larger than the report is printed but never used to index.
    if (size > kModemPayloadOffset && length > 0) note += ", code " + Hex2(b[kModemPayloadOffset]);
    return note;
  }
  return "";
}

}  // namespace

// Linear search over kKinds; a kind not in the table counts as program side.
bool IsDeviceSide(TraceEventKind kind) {
  for (const NamedKind& k : kKinds) {
    if (k.kind == kind) return k.deviceSide;
  }
  return false;
}

// A kind missing from kKinds prints as "?", which ParseEventLine would then refuse.
std::string_view TraceEventName(TraceEventKind kind) {
  for (const NamedKind& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

// Two hex digits per byte, separated by single spaces, with no prefix: {0x01, 0xab} gives "01 ab";
// the reserve covers the digits plus one space per byte.
std::string HexBytes(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 3);
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// The magic, then three strings quoted with Quoted so that spaces in them cannot break the line;
// ParseTrace checks only the magic prefix and keeps the whole line as the header.
std::string TraceHeaderLine(std::string_view programVersion, std::string_view link, std::string_view backend) {
  return std::string(kTraceMagic) + " program=" + Quoted(programVersion) + " link=" + Quoted(link) +
         " backend=" + Quoted(backend);
}

// Chooses the note by product: a product starting with kModemProductPrefix is decoded as modem
// traffic, anything else as a unit whose second byte is the command on write or the reply on get.
// Null or fewer than two bytes give no note, and a unit's Read gets none.
std::string DescribeReport(TraceEventKind kind, std::string_view product, const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < 2) return "";
  if (product.starts_with(kModemProductPrefix)) {
    if (kind == TraceEventKind::Write) return DescribeModemWrite(bytes, size);
    return DescribeModemInput(bytes, size);
  }
  // A unit's report: the report ID, then the command or the reply.
  if (kind == TraceEventKind::Write) return "command " + Hex2(bytes[1]);
  if (kind == TraceEventKind::Get) return "reply " + Hex2(bytes[1]);
  return "";
}

std::string FormatTraceLine(std::size_t seq, const TraceEvent& event) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%zu %.3f ", seq, event.timeMs);
  std::string line = stamp;
  line += TraceEventName(event.kind);
  line += IsDeviceSide(event.kind) ? " < " : " > ";
  // An enumeration has no product of its own: the count, then each device's product and path, both
  // quoted; ParseFields checks the count against the pairs.
  if (event.kind == TraceEventKind::Enumerate) {
    line += std::to_string(event.devices.size());
    for (const HidDeviceInfo& info : event.devices) line += " " + Quoted(info.product) + " " + Quoted(info.path);
    return line;
  }
  line += Quoted(event.product);
  switch (event.kind) {
    case TraceEventKind::Open: {
      line += " " + Quoted(event.path) + " ";
      // The access is looked up in kAccesses; an empty optional leaves the word "failed".
      std::string_view access = "failed";
      for (const NamedAccess& a : kAccesses) {
        if (event.access && a.access == *event.access) access = a.name;
      }
      line += access;
      return line;
    }
    case TraceEventKind::Write:
    case TraceEventKind::Get:
      line += event.ok ? " ok" : " failed";
      // Write and Get add ok or failed before their bytes; Read has no such word, and then all
      // three share the hex dump and the note.
      [[fallthrough]];
    case TraceEventKind::Read: {
      if (!event.bytes.empty()) line += " " + HexBytes(event.bytes.data(), event.bytes.size());
      const std::string note = DescribeReport(event.kind, event.product, event.bytes.data(), event.bytes.size());
      if (!note.empty()) line += " # " + note;
      return line;
    }
    default: return line;
  }
}

// ---- reading ---------------------------------------------------------------

namespace {

// Splits one line into words: plain words, quoted strings (escapes undone),
// and nothing after an unquoted '#'.
class LineReader {
 public:
  // Keeps a view into the caller's line, so the line must outlive the reader.
  explicit LineReader(std::string_view line) : rest_(line) {}

  // false at the end of the line; *error set when a quoted string is bad.
  bool Next(std::string* word, bool* quoted, std::string* error) {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
    // A '#' ends the line only at the start of a word, so a#b stays one word and a '#' inside
    // quotes is kept.
    if (rest_.empty() || rest_.front() == '#') return false;
    word->clear();
    *quoted = rest_.front() == '"';
    if (!*quoted) {
      // An unquoted word runs to the next space or to the end of the line; find returns npos at
      // the end and min caps it at the size.
      const std::size_t end = std::min(rest_.find(' '), rest_.size());
      *word = std::string(rest_.substr(0, end));
      rest_.remove_prefix(end);
      return true;
    }
    rest_.remove_prefix(1);
    while (!rest_.empty()) {
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') return true;
      if (c != '\\') {
        *word += c;
        continue;
      }
      // A backslash as the last character leaves the loop and falls through to the not-closed
      // error below.
      if (rest_.empty()) break;
      const char escaped = rest_.front();
      rest_.remove_prefix(1);
      if (escaped == '"' || escaped == '\\') {
        *word += escaped;
        continue;
      }
      // Only \x followed by exactly two hex digits is accepted: \x4 followed by a space fails,
      // because from_chars stops after one digit.
      unsigned value = 0;
      if (escaped != 'x' || rest_.size() < 2 ||
          std::from_chars(rest_.data(), rest_.data() + 2, value, 16).ptr != rest_.data() + 2) {
        *error = "bad escape in a quoted string";
        return false;
      }
      *word += static_cast<char>(value);
      rest_.remove_prefix(2);
    }
    *error = "a quoted string is not closed";
    return false;
  }

 private:
  std::string_view rest_;
};

// Parallel vectors: quoted[i] says whether text[i] came from a quoted string, so a quoted "write"
// can be told apart from the word write.
struct Words {
  std::vector<std::string> text;
  std::vector<bool> quoted;
};

// Collects words until Next returns false; success is judged by *error staying empty, so the
// caller must pass an empty string.
bool SplitWords(std::string_view line, Words* words, std::string* error) {
  LineReader reader(line);
  std::string word;
  bool quoted = false;
  while (reader.Next(&word, &quoted, error)) {
    words->text.push_back(word);
    words->quoted.push_back(quoted);
  }
  return error->empty();
}

// Exactly two hex digits, as HexBytes writes them; a word of one or three digits is refused.
bool ParseHexByte(const std::string& word, std::uint8_t* value) {
  unsigned v = 0;
  if (word.size() != 2 || std::from_chars(word.data(), word.data() + 2, v, 16).ptr != word.data() + 2) return false;
  *value = static_cast<std::uint8_t>(v);
  return true;
}

// Fills event from the words after "seq time kind dir"; returns "" or what is wrong.
std::string ParseFields(const Words& w, std::size_t first, TraceEvent* event) {
  const std::size_t n = w.text.size();
  // quotedAt is false past the end, so a check on a missing word fails instead of indexing out of
  // range.
  auto quotedAt = [&](std::size_t i) { return i < n && w.quoted[i]; };
  if (event->kind == TraceEventKind::Enumerate) {
    std::size_t count = 0;
    // Example: enum < 2 "A" "p1" "B" "p2" has n = 9 and first = 4, matching 4 + 1 + 2 × 2; the cap
    // of 256 bounds the count before it sizes anything.
    const std::string& c = first < n ? w.text[first] : std::string();
    if (c.empty() || std::from_chars(c.data(), c.data() + c.size(), count).ptr != c.data() + c.size() ||
        count > 256) {
      return "bad device count";
    }
    if (n != first + 1 + 2 * count) return "the device count does not match the devices listed";
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = first + 1 + 2 * i;
      if (!quotedAt(at) || !quotedAt(at + 1)) return "a device needs a quoted product and path";
      // The line lists product before path, while HidDeviceInfo is built path first, in the same
      // order EnumerateDevices uses.
      event->devices.push_back({w.text[at + 1], w.text[at]});
    }
    return "";
  }
  if (!quotedAt(first)) return "the product string must be quoted";
  event->product = w.text[first];
  std::size_t next = first + 1;
  switch (event->kind) {
    case TraceEventKind::Open: {
      // An open is exactly a quoted path and one access word; "failed" leaves access empty,
      // matching how FormatTraceLine writes a failed open.
      if (!quotedAt(next) || next + 2 != n) return "an open needs a quoted path and its access";
      event->path = w.text[next];
      const std::string& access = w.text[next + 1];
      if (access == "failed") return "";
      for (const NamedAccess& a : kAccesses) {
        if (access == a.name) event->access = a.access;
      }
      return event->access ? "" : "unknown access '" + access + "'";
    }
    case TraceEventKind::Close:
    case TraceEventKind::Gone: return next == n ? "" : "unexpected words after the product";
    case TraceEventKind::Write:
    case TraceEventKind::Get:
      // Write and Get need ok or failed first; after it, all three kinds share the byte checks
      // below.
      if (next >= n || (w.text[next] != "ok" && w.text[next] != "failed")) return "expected ok or failed";
      event->ok = w.text[next] == "ok";
      ++next;
      [[fallthrough]];
    case TraceEventKind::Read:
      // The byte count is checked before any byte is parsed, so an over-long report is refused at
      // once; every path that reaches here has next ≤ n, so the subtraction cannot wrap.
      if (n - next > kMaxTraceReportBytes) return "a report is longer than " + std::to_string(kMaxTraceReportBytes);
      if (n == next) return "a report needs its bytes";
      for (std::size_t i = next; i < n; ++i) {
        std::uint8_t byte = 0;
        if (w.quoted[i] || !ParseHexByte(w.text[i], &byte)) return "bad hex byte '" + w.text[i] + "'";
        event->bytes.push_back(byte);
      }
      return "";
    default: return "";
  }
}

// Checks the four fixed words in order (number, time, kind, direction) and returns the first
// problem, then hands the remaining words to ParseFields.
std::string ParseEventLine(std::string_view line, TraceEvent* event) {
  Words w;
  std::string error;
  if (!SplitWords(line, &w, &error)) return error;
  if (w.text.size() < 4) return "an event needs a number, a time, a kind and a direction";
  const std::string& seq = w.text[0];
  if (std::from_chars(seq.data(), seq.data() + seq.size(), event->seq).ptr != seq.data() + seq.size()) {
    return "bad event number '" + seq + "'";
  }
  const std::string& time = w.text[1];
  if (std::from_chars(time.data(), time.data() + time.size(), event->timeMs).ptr != time.data() + time.size()) {
    return "bad time '" + time + "'";
  }
  bool known = false;
  for (const NamedKind& k : kKinds) {
    if (w.text[2] == k.name) {
      event->kind = k.kind;
      known = true;
    }
  }
  // The kind word must be unquoted, so a quoted "write" is not an event kind.
  if (!known || w.quoted[2]) return "unknown event '" + w.text[2] + "'";
  // The direction must agree with the kind: a read line written with > is refused.
  if (w.text[3] != (IsDeviceSide(event->kind) ? "<" : ">")) return "wrong direction '" + w.text[3] + "'";
  return ParseFields(w, 4, event);
}

enum class LineStatus { Line, End, TooLong, CutShort };

// Reads up to the next '\n' without ever holding more than the limit.
LineStatus ReadBoundedLine(std::istream& in, std::string* line) {
  // Takes characters straight from the stream buffer one at a time; a line with more than
  // kMaxTraceLineLength characters before its newline stops as TooLong, so an endless line is
  // never buffered. End means nothing was read; CutShort means characters came but no newline
  // followed them.
  line->clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return LineStatus::End;
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return any ? LineStatus::CutShort : LineStatus::End;
    any = true;
    if (c == '\n') break;
    if (line->size() >= kMaxTraceLineLength) return LineStatus::TooLong;
    line->push_back(static_cast<char>(c));
  }
  // A trailing carriage return is dropped, so files with CRLF line ends parse the same.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return LineStatus::Line;
}

}  // namespace

std::optional<ParsedTrace> ParseTrace(std::istream& in, std::string* error) {
  ParsedTrace trace;
  std::string line;
  std::size_t lineNumber = 0;
  // lineNumber is already counted when fail runs, so errors name lines starting from 1.
  auto fail = [&](const std::string& what) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + what;
    return std::nullopt;
  };
  for (;;) {
    const LineStatus status = ReadBoundedLine(in, &line);
    if (status == LineStatus::End) break;
    ++lineNumber;
    if (status == LineStatus::TooLong) {
      return fail("longer than " + std::to_string(kMaxTraceLineLength) + " characters");
    }
    // The trace layer ends every line: a last line without its end was cut off.
    if (status == LineStatus::CutShort) return fail("cut short (the last line has no end)");
    if (lineNumber == 1) {
      if (!std::string_view(line).starts_with(kTraceMagic)) return fail("not a trace: it must start with \"" +
                                                                       std::string(kTraceMagic) + "\"");
      trace.header = line;
      continue;
    }
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    TraceEvent event;
    const std::string what = ParseEventLine(line, &event);
    if (!what.empty()) return fail(what);
    event.lineNumber = lineNumber;
    trace.events.push_back(std::move(event));
  }
  // A stream with no line at all, not even a header, is an error rather than an empty trace.
  if (lineNumber == 0) {
    if (error) *error = "the file is empty";
    return std::nullopt;
  }
  return trace;
}

}  // namespace t4700
