#include "link/text.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/utf8.h"
#include "platform/system.h"

namespace t4700 {

std::string Cp1251ByteToUtf8(std::uint8_t byte, char replacement) {
  std::string out;
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC0) {
    AppendUtf8(out, 0x0410 + (byte - 0xC0u));  // А..я
  } else if (byte == 0xA8) {
    AppendUtf8(out, 0x0401);  // Ё
  } else if (byte == 0xB8) {
    AppendUtf8(out, 0x0451);  // ё
  } else {
    out += replacement;
  }
  return out;
}

std::string FieldToUtf8(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += bytes[i] == 0 ? std::string(" ") : Cp1251ByteToUtf8(bytes[i]);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<std::size_t>(needed));
  }
  va_end(args);
  return out;
}

std::string TimeOfDay(std::chrono::system_clock::time_point time) {
  const std::tm local = platform::LocalTime(std::chrono::system_clock::to_time_t(time));
  return Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace t4700
