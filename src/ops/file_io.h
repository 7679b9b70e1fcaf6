#pragma once
// Whole-file reads and crash-safe writes for every file the tool touches
// (packages, voice images, table files, DataLog files, backups, the ini file,
// the simulator's state).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_path.h"

namespace t4700 {

// Nothing the tool reads legitimately comes near this; a larger file is refused
// instead of exhausting memory (a device node or a wrong file chosen by mistake).
constexpr std::size_t kMaxReadFileBytes = std::size_t{64} * 1024 * 1024;

// Reads the whole regular file at path into bytes. Anything else (a FIFO, a
// device, a socket) is refused before it is opened, so a read never blocks.
// On failure bytes is left as it was and error holds one line naming the file
// and the reason, such as "cannot open F.bin: No such file or directory".
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                   std::string& error, std::size_t maxBytes = kMaxReadFileBytes);

// Saves bytes as the file at path so that path holds either the old file or
// the new one, whole, whatever happens meanwhile:
// - a regular file (or none) is replaced by a complete new file made in the
//   same folder and renamed over it; a replaced file keeps its permissions;
// - through a symbolic link the file the link points to is replaced, in that
//   file's folder; the link stays;
// - a character device or a FIFO with a reader is written directly; a block
//   device, a socket or a folder is refused. None of them is ever replaced.
// The new file has no name until it is whole where the system allows it
// (Linux O_TMPFILE); otherwise its temporary name is removed on failure, by
// RemoveTemporariesInFlight on a signal, and by the next save of the same
// file once its writer is gone. On failure the old file is untouched and
// error holds one line naming the file and the reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& error);

// The same for a UTF-8 path string, the form paths take everywhere else in the
// program (on Windows a plain string would be read in the ANSI code page).
inline bool ReadWholeFile(const std::string& utf8Path, std::vector<std::uint8_t>& bytes, std::string& error,
                          std::size_t maxBytes = kMaxReadFileBytes) {
  return ReadWholeFile(platform::PathFromUtf8(utf8Path), bytes, error, maxBytes);
}
inline bool ReadWholeFile(const char* utf8Path, std::vector<std::uint8_t>& bytes, std::string& error,
                          std::size_t maxBytes = kMaxReadFileBytes) {
  return ReadWholeFile(platform::PathFromUtf8(utf8Path), bytes, error, maxBytes);
}
inline bool WriteFileAtomically(const std::string& utf8Path, std::span<const std::uint8_t> bytes, std::string& error) {
  return WriteFileAtomically(platform::PathFromUtf8(utf8Path), bytes, error);
}
inline bool WriteFileAtomically(const std::string& utf8Path, std::string_view text, std::string& error) {
  return WriteFileAtomically(platform::PathFromUtf8(utf8Path), text, error);
}

// Creates path only when nothing is there yet and writes bytes into it,
// flushed to disk; a file cut short is removed. *exists tells a name taken
// apart from a real failure.
bool WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool* exists,
                  std::string* error);

// Removes the named temporaries of saves in progress. Async-signal-safe: the
// front ends call it from their SIGINT and SIGTERM handlers before they end.
// On Windows, whose handlers run beside the saves, no save makes a temporary
// after it: call it only on the way out.
void RemoveTemporariesInFlight() noexcept;

namespace file_io_detail {

// How a save makes its new file: Anonymous tries O_TMPFILE first; Named is
// what happens where the filesystem refuses it (tests force it with this).
enum class TemporaryKind { Anonymous, Named };
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error, TemporaryKind kind);

// The temporary's name for a file and the process that makes it:
// ".NAME.tmp-PID-XXXXXXXX" (NAME shortened so the whole stays a valid name).
std::string TemporaryPrefix(const std::string& fileName);
// The PID in a name made by TemporaryPrefix + PID + "-XXXXXXXX", or 0 when
// name is no such temporary of fileName.
long TemporaryOwner(const std::string& name, const std::string& fileName);

}  // namespace file_io_detail

}  // namespace t4700
