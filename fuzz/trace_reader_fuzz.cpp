// The trace reader with any file: it either refuses the file with one line or
// gives events that, written again, read back the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "link/trace_format.h"

using namespace t4700;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const std::optional<ParsedTrace> trace = ParseTrace(in, &error);
  if (!trace) {
    fuzz::Require(!error.empty() && error.find('\n') == std::string::npos, "a refusal is one line");
    return 0;
  }
  std::string again = std::string(kTraceMagic) + "\n";
  for (const TraceEvent& event : trace->events) {
    const std::string line = FormatTraceLine(event.seq, event);
    // Escapes make a line longer than it was read; past the limit it need not read back.
    if (line.size() > kMaxTraceLineLength) return 0;
    again += line + "\n";
  }
  std::istringstream reread(again);
  const std::optional<ParsedTrace> back = ParseTrace(reread, &error);
  fuzz::Require(back.has_value(), "a written trace reads back");
  fuzz::Require(back->events.size() == trace->events.size(), "every event reads back");
  for (std::size_t i = 0; i < back->events.size(); ++i) {
    const TraceEvent& a = trace->events[i];
    const TraceEvent& b = back->events[i];
    fuzz::Require(a.kind == b.kind && a.product == b.product && a.bytes == b.bytes && a.ok == b.ok &&
                      a.path == b.path && a.access == b.access && a.devices.size() == b.devices.size(),
                  "an event reads back the same");
  }
  return 0;
}
