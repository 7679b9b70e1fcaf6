// Reads and saves on Windows: everything in file_io that talks to the system,
// on UTF-16 paths. A save writes a named temporary beside the file, flushes
// it, and moves it over the file with MoveFileExW, which replaces in one step.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <optional>
#include <random>
#include <system_error>

#include "ops/file_io.h"
#include "platform/error_reason_win.h"

namespace t4700 {
namespace fs = std::filesystem;

namespace {

std::string Describe(std::string_view what, const fs::path& path, std::string_view reason) {
  std::string line(what);
  line += ' ';
  line += platform::PathToUtf8(path);
  line += ": ";
  line += reason;
  return line;
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Returns 0 or the error of a failed close.
  DWORD Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return 0;
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : ::GetLastError();
  }

 private:
  HANDLE handle_;
};

// Writes all of data; returns 0 or the error.
DWORD WriteAll(HANDLE file, std::span<const std::uint8_t> data) {
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  const std::uint8_t* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    DWORD written = 0;
    if (!::WriteFile(file, next, static_cast<DWORD>(left < kMaxChunk ? left : kMaxChunk), &written, nullptr)) {
      return ::GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    next += written;
    left -= written;
  }
  return 0;
}

// ---- Temporary names in flight -------------------------------------------
// Kept in fixed slots so that RemoveTemporariesInFlight needs no lock.
struct InFlightSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> named{false};
  wchar_t path[32768];  // the longest path Windows takes
};
InFlightSlot inFlightSlots[4];
// The console handler that calls RemoveTemporariesInFlight runs on a thread
// beside the save's: a temporary is named and made under this lock, which the
// removal takes for good, so that none is made after it.
SRWLOCK temporariesLock = SRWLOCK_INIT;

class InFlightName {
 public:
  explicit InFlightName(const fs::path& path) {
    const std::wstring& text = path.native();
    if (text.size() >= std::size(inFlightSlots[0].path)) return;
    for (InFlightSlot& slot : inFlightSlots) {
      if (slot.taken.exchange(true, std::memory_order_acquire)) continue;
      text.copy(slot.path, text.size());
      slot.path[text.size()] = L'\0';
      slot.named.store(true, std::memory_order_release);
      slot_ = &slot;
      return;
    }
  }
  InFlightName(const InFlightName&) = delete;
  InFlightName& operator=(const InFlightName&) = delete;
  ~InFlightName() {
    if (slot_ == nullptr) return;
    slot_->named.store(false, std::memory_order_release);
    slot_->taken.store(false, std::memory_order_release);
  }

 private:
  InFlightSlot* slot_ = nullptr;
};

fs::path TemporaryPath(const fs::path& folder, const std::string& fileName, std::mt19937& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = file_io_detail::TemporaryPrefix(fileName) + std::to_string(::GetCurrentProcessId()) + "-";
  for (int i = 0; i < 8; ++i) name += kHex[random() & 0xF];
  return folder / platform::PathFromUtf8(name);
}

bool ProcessIsGone(long pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool gone = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return gone;
}

// Temporaries of this file whose process is gone are removed; those of a
// living process are its save in progress.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& fileName) {
  std::error_code ec;
  const long self = static_cast<long>(::GetCurrentProcessId());
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const long owner = file_io_detail::TemporaryOwner(platform::PathToUtf8(it->path().filename()), fileName);
    if (owner == 0 || owner == self || !ProcessIsGone(owner)) continue;
    ::DeleteFileW(it->path().c_str());
  }
}

// Why no new file could be made in folder: the folder's own trouble when it
// has one, else that it takes no new file.
std::string FolderRefusal(const fs::path& folder, DWORD code) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return platform::ErrorReason(::GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::generic_category().message(ENOTDIR);
  return "the folder " + platform::PathToUtf8(folder) + " cannot take a new file (" + platform::ErrorReason(code) +
         ")";
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes) {
  // Backup semantics let a folder open too, so that it can be named as one.
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    error = Describe("cannot open", path, platform::ErrorReason(::GetLastError()));
    return false;
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    error = Describe("cannot read", path, "a device, not a regular file");
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) {
    error = Describe("cannot read", path, platform::ErrorReason(::GetLastError()));
    return false;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = Describe("cannot read", path, std::generic_category().message(EISDIR));
    return false;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (size > maxBytes) {
    error = Describe("cannot read", path, tooLarge);
    return false;
  }

  // The size is only a hint: the file may change while we read. Read to the end, never past the limit.
  std::vector<std::uint8_t> content;
  content.reserve(static_cast<std::size_t>(size));
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      error = Describe("cannot read", path, platform::ErrorReason(::GetLastError()));
      return false;
    }
    if (got == 0) break;
    if (content.size() + got > maxBytes) {
      error = Describe("cannot read", path, tooLarge);
      return false;
    }
    content.insert(content.end(), chunk.begin(), chunk.begin() + got);
  }
  bytes.swap(content);
  return true;
}

bool WriteNewFile(const fs::path& path, std::span<const std::uint8_t> bytes, bool* exists, std::string* error) {
  *exists = false;
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = ::GetLastError();
    *exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    *error = Describe("cannot write", path, platform::ErrorReason(code));
    return false;
  }
  DWORD failure = WriteAll(file.get(), bytes);
  if (failure == 0 && !::FlushFileBuffers(file.get())) failure = ::GetLastError();
  if (const DWORD closed = file.Close(); failure == 0) failure = closed;
  if (failure == 0) return true;
  ::DeleteFileW(path.c_str());  // a backup cut short would pass for a whole one
  *error = Describe("cannot write", path, platform::ErrorReason(failure));
  return false;
}

void RemoveTemporariesInFlight() noexcept {
  ::AcquireSRWLockExclusive(&temporariesLock);  // never given back: the process ends next
  for (InFlightSlot& slot : inFlightSlots) {
    if (slot.named.load(std::memory_order_acquire)) ::DeleteFileW(slot.path);
  }
}

namespace file_io_detail {

// Windows makes no file without a name: every save takes the named way.
bool WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error,
                         TemporaryKind) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = Describe("cannot write", path, std::generic_category().message(EISDIR));
    return false;
  }
  // A link is followed: the file it points to is replaced, the link stays.
  fs::path target = path;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    std::error_code ec;
    target = fs::canonical(path, ec);
    if (ec) {
      error = Describe("cannot write", path, ec.message());
      return false;
    }
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  const std::string fileName = platform::PathToUtf8(target.filename());
  RemoveStaleTemporaries(folder, fileName);

  std::mt19937 random(std::random_device{}());
  std::optional<InFlightName> inFlight;
  fs::path temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD code = 0;
  for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryPath(folder, fileName, random);
    ::AcquireSRWLockExclusive(&temporariesLock);
    inFlight.reset();
    inFlight.emplace(temporary);
    // Shared for deletion only: RemoveTemporariesInFlight may delete it while it is open.
    handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    code = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    ::ReleaseSRWLockExclusive(&temporariesLock);
    if (handle == INVALID_HANDLE_VALUE && code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    error = Describe("cannot write", path, FolderRefusal(folder, code));
    return false;
  }
  FileHandle file(handle);
  auto fail = [&](DWORD failure) {
    file.Close();
    ::DeleteFileW(temporary.c_str());
    error = Describe("cannot write", path, platform::ErrorReason(failure));
    return false;
  };
  if (DWORD e = WriteAll(file.get(), bytes); e != 0) return fail(e);
  if (!::FlushFileBuffers(file.get())) return fail(::GetLastError());
  if (DWORD e = file.Close(); e != 0) return fail(e);
  // Returns only once the move is on disk.
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(::GetLastError());
  }
  return true;
}

}  // namespace file_io_detail
}  // namespace t4700
