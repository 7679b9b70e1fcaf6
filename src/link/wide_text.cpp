/*
 * Converts between UTF-8, UTF-16 and the platform's wchar_t strings. UTF-8 to UTF-16 decodes with
 * NextCodePoint and re-encodes with AppendUtf16; UTF-16 to UTF-8 joins surrogate pairs itself and
 * hands each code point to AppendUtf8. Bad input becomes U+FFFD instead of failing.
 */
#include "link/wide_text.h"

#include <cstdint>

#include "common/utf8.h"

namespace t4700 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A code point from U+10000 up becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
// high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

// Decodes one code point at text[i], advancing i past it; overlong forms,
// surrogates and cut-off sequences decode as U+FFFD, one byte at a time.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<std::uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  char32_t minimum;
  // Example: the overlong C0 80 decodes to 0, below the minimum of 0x80, so U+FFFD comes back with
  // i moved past C0 only; 80 then fails as a lead byte and gives a second U+FFFD.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  std::size_t j = i;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= text.size() || (static_cast<std::uint8_t>(text[j]) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (static_cast<std::uint8_t>(text[j]) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  // i moves past the continuation bytes only when the whole sequence is valid.
  i = j;
  return cp;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) AppendUtf16(out, NextCodePoint(text, i));
  return out;
}

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // A two-byte wchar_t holds UTF-16, so its units go through Utf16ToUtf8 to join surrogate pairs;
  // otherwise each wchar_t is taken as one code point.
  if constexpr (sizeof(wchar_t) == 2) {
    std::u16string utf16;
    for (const wchar_t* p = text; *p != 0; ++p) utf16 += static_cast<char16_t>(*p);
    return Utf16ToUtf8(utf16);
  } else {
    std::string out;
    for (const wchar_t* p = text; *p != 0; ++p) AppendUtf8(out, static_cast<char32_t>(*p));
    return out;
  }
}

}  // namespace t4700
