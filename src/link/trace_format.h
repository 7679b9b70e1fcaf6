#pragma once
// The text form of a wire trace: one line per event at the seam between
// THidLink and a HID backend. Written by the trace layer, read back by replay.
// docs/TRACE_FORMAT.md describes the lines.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_backend.h"

namespace t4700 {

inline constexpr std::string_view kTraceMagic = "T4700-TRACE 1";
// Far above any line the trace layer writes (an enumeration of many devices
// with long paths included); a longer one is refused unread.
inline constexpr std::size_t kMaxTraceLineLength = 65536;
// A report in a trace holds at most this many bytes.
inline constexpr std::size_t kMaxTraceReportBytes = 1024;

enum class TraceEventKind {
  Enumerate,  // the devices present, as Enumerate returned them
  Open,       // an open of one path, with the access it got (or "failed")
  Close,      // the program let go of the device
  Write,      // an output report and whether the device took it
  Get,        // an input report fetched on demand, as it came back
  Read,       // an input report the reader thread read
  Gone,       // the reader's read failed: the device went away
};

struct TraceEvent {
  TraceEventKind kind = TraceEventKind::Write;
  double timeMs = 0;
  std::string product;               // the device's product string (not for Enumerate)
  std::string path;                  // Open
  std::vector<HidDeviceInfo> devices;  // Enumerate
  std::optional<HidAccess> access;   // Open; nullopt = the open failed
  bool ok = true;                    // Write, Get
  std::vector<std::uint8_t> bytes;   // Write, Get, Read
  std::size_t seq = 0;               // the event number on its line
  std::size_t lineNumber = 0;        // where a parsed event stood in its file
};

// Program side of an event: what the program asked. Device side: what came back.
bool IsDeviceSide(TraceEventKind kind);
std::string_view TraceEventName(TraceEventKind kind);

// "T4700-TRACE 1 program=... link=... backend=..."
std::string TraceHeaderLine(std::string_view programVersion, std::string_view link, std::string_view backend);

// One line (no newline) for event number seq; a modem's or a unit's report
// gets a short note after " # " naming what it is.
std::string FormatTraceLine(std::size_t seq, const TraceEvent& event);

// The note for one report: the modem operation or report, or the unit's
// command or reply code. Empty when there is nothing to say.
std::string DescribeReport(TraceEventKind kind, std::string_view product, const std::uint8_t* bytes, std::size_t size);

std::string HexBytes(const std::uint8_t* bytes, std::size_t size);

struct ParsedTrace {
  std::string header;
  std::vector<TraceEvent> events;
};

// Reads a whole trace. On a bad file returns nullopt and *error holds one line
// naming the line number and what is wrong with it.
std::optional<ParsedTrace> ParseTrace(std::istream& in, std::string* error);

}  // namespace t4700
