#pragma once
// Text for the log: bytes from the unit shown as text, printf, the time of
// day. The unit's texts are in the Windows Cyrillic code page; the log is UTF-8.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace t4700 {

// One byte as UTF-8: printable ASCII as is, Cyrillic letters of code page
// 1251 decoded, any other byte as `replacement`.
std::string Cp1251ByteToUtf8(std::uint8_t byte, char replacement = '.');

// A fixed-width text field: every byte shown (NUL as a blank, so the field keeps its width).
std::string FieldToUtf8(const std::uint8_t* bytes, std::size_t count);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "hh:mm:ss" of a wall-clock time, in local time.
std::string TimeOfDay(std::chrono::system_clock::time_point time);

}  // namespace t4700
