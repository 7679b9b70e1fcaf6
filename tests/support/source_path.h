#pragma once
// A folder beside a test's source file. __FILE__ is relative to the build
// folder when the compiler cache rewrites paths, and tests run one level
// below it, so a relative name is tried from there and from its parent.
#include <filesystem>

namespace t4700::test {

inline std::filesystem::path BesideSource(const char* sourceFile, const char* name) {
  const std::filesystem::path file(sourceFile);
  if (file.is_absolute()) return file.parent_path() / name;
  std::error_code ec;
  for (const std::filesystem::path& base : {std::filesystem::current_path(), std::filesystem::current_path().parent_path()}) {
    const std::filesystem::path candidate = base / file.parent_path() / name;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return file.parent_path() / name;
}

}  // namespace t4700::test
