#pragma once
// UTF-8 inside the program; UTF-16 (Windows) or UTF-32 (wchar_t elsewhere) at
// the system's seams. Malformed input becomes U+FFFD, never a crash.
#include <string>
#include <string_view>

namespace t4700 {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-8 of a NUL-terminated wide string from the HID layer (UTF-32 or UTF-16, as wchar_t is).
std::string WideToUtf8(const wchar_t* text);

}  // namespace t4700
