// The parts of file_io that do not depend on the platform.
#include "ops/file_io.h"

#include <charconv>

namespace t4700 {

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  return file_io_detail::WriteFileAtomically(path, bytes, error, file_io_detail::TemporaryKind::Anonymous);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& error) {
  return WriteFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      error);
}

namespace file_io_detail {

namespace {
// Room left in a 255-byte file name for the prefix's dots, the PID and the random part.
constexpr std::size_t kMaxNamePartInTemporary = 200;
constexpr std::size_t kRandomDigits = 8;
}  // namespace

std::string TemporaryPrefix(const std::string& fileName) {
  return "." + fileName.substr(0, kMaxNamePartInTemporary) + ".tmp-";
}

long TemporaryOwner(const std::string& name, const std::string& fileName) {
  const std::string prefix = TemporaryPrefix(fileName);
  if (name.size() <= prefix.size() + kRandomDigits + 1 || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::size_t dash = name.size() - kRandomDigits - 1;
  if (name[dash] != '-') return 0;
  for (std::size_t i = dash + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  }
  long pid = 0;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + dash;
  const auto [end, failure] = std::from_chars(first, last, pid);
  if (failure != std::errc{} || end != last || pid <= 0) return 0;
  return pid;
}

}  // namespace file_io_detail
}  // namespace t4700
