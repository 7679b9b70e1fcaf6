#pragma once
// Paths travel through the program as UTF-8 strings. Windows keeps them as
// UTF-16 and would read a narrow string in the ANSI code page, so every
// string becomes a path, and a path a string, only through these two.
#include <filesystem>
#include <string>
#include <string_view>

namespace t4700::platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace t4700::platform
