// Reads and saves on POSIX systems (Linux first): everything in file_io that
// talks to the system. A Windows variant sits beside this file.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#include "ops/file_io.h"

namespace t4700 {
namespace fs = std::filesystem;
using file_io_detail::TemporaryKind;

namespace {

std::string Reason(int errorNumber) { return std::generic_category().message(errorNumber); }

std::string Describe(std::string_view what, const fs::path& path, std::string_view reason) {
  std::string line(what);
  line += ' ';
  line += path.string();
  line += ": ";
  line += reason;
  return line;
}

std::string NotARegularFile(mode_t mode) {
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string(kind) + ", not a regular file";
}

// Closes the descriptor when the scope ends, whichever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Returns 0 or the errno of a failed close (which can report a lost write).
  int Close() {
    if (fd_ < 0) return 0;
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of data; returns 0 or errno.
int WriteAll(int fd, std::span<const std::uint8_t> data) {
  const std::uint8_t* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// ---- Temporary names in flight -------------------------------------------
// A signal handler can reach no object, so the names that exist while a save
// runs are kept in fixed slots it can walk. Empty whenever no save runs.

struct InFlightSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> named{false};
  char path[PATH_MAX];
};
InFlightSlot inFlightSlots[16];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads these");

// Holds one temporary name in a slot from before it exists until after it is gone.
class InFlightName {
 public:
  explicit InFlightName(const fs::path& path) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX) return;
    for (InFlightSlot& slot : inFlightSlots) {
      if (slot.taken.exchange(true, std::memory_order_acquire)) continue;
      std::memcpy(slot.path, text.c_str(), text.size() + 1);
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
  std::string name = file_io_detail::TemporaryPrefix(fileName) + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 8; ++i) name += kHex[random() & 0xF];
  return folder / name;
}

// Temporaries of this file whose process is gone (killed where no handler
// runs) are removed; those of a living process are its save in progress.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& fileName) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const long self = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(dir)) {
    const long owner = file_io_detail::TemporaryOwner(entry->d_name, fileName);
    if (owner == 0 || owner == self) continue;
    if (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// The file a chain of symbolic links ends at (path itself when it is none).
int ResolveLinks(const fs::path& path, fs::path& resolved) {
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      resolved = current;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= sizeof target) return ENAMETOOLONG;
    const fs::path next(std::string(target, static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return ELOOP;
}

// Why no new file could be made in folder: the folder's own trouble when it
// has one, else that it takes no new file.
std::string FolderRefusal(const fs::path& folder, int errorNumber) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return Reason(errno);
  if (!S_ISDIR(info.st_mode)) return Reason(ENOTDIR);
  return "the folder " + folder.string() + " cannot take a new file (" + Reason(errorNumber) + ")";
}

// Makes the rename itself durable; a failure here is not worth failing the save for.
void SyncFolder(const fs::path& folder) {
  int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void KeepPermissionsOf(const fs::path& target, int fd) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
}

// A device or a FIFO is written as it is; it is never replaced by a file.
bool WriteSpecialFile(const fs::path& path, mode_t mode, std::span<const std::uint8_t> bytes, std::string& error) {
  if (S_ISDIR(mode)) {
    error = Describe("cannot write", path, Reason(EISDIR));
    return false;
  }
  if (!S_ISCHR(mode) && !S_ISFIFO(mode)) {
    error = Describe("cannot write", path, NotARegularFile(mode));
    return false;
  }
  // Non-blocking open: a FIFO that nobody reads fails at once instead of waiting forever.
  FileDescriptor file(OpenRetrying(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) {
    const int e = errno;
    error = Describe("cannot write", path, e == ENXIO && S_ISFIFO(mode) ? "no process reads from this FIFO" : Reason(e));
    return false;
  }
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  int e = WriteAll(file.get(), bytes);
  if (e == 0) e = file.Close();
  if (e != 0) {
    error = Describe("cannot write", path, Reason(e));
    return false;
  }
  return true;
}

// What one way of saving came to.
struct Outcome {
  enum { Done, Failed, TryNamed } kind;
  int errorNumber = 0;
  bool creating = false;  // the failure was making the new file in its folder
};

// Links an unnamed open file in as name; 0 or errno (EEXIST: name is taken).
int LinkIn(int fd, const fs::path& name) {
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  // Without the privilege AT_EMPTY_PATH asks for, the descriptor's /proc link does the same.
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, byDescriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// O_TMPFILE: the new file has no name until it is whole, so nothing is left
// behind by a kill while it is written. A missing target gets the file's
// name at once. An existing one is replaced by a rename, which needs a named
// file: for the two system calls between the link and the rename a temporary
// name exists; a SIGINT or SIGTERM there is handled by
// RemoveTemporariesInFlight, a SIGKILL leaves it to the next save of the file.
Outcome SaveThroughUnnamedFile(const fs::path& folder, const fs::path& target, std::span<const std::uint8_t> bytes) {
  FileDescriptor file(OpenRetrying(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!file.valid()) return {Outcome::TryNamed};
  KeepPermissionsOf(target, file.get());
  if (int e = WriteAll(file.get(), bytes); e != 0) return {Outcome::Failed, e};
  if (::fsync(file.get()) != 0) return {Outcome::Failed, errno};

  int e = LinkIn(file.get(), target);
  if (e == 0) return {Outcome::Done};
  if (e != EEXIST) return {Outcome::TryNamed};
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path temporary = TemporaryPath(folder, target.filename().string(), random);
    InFlightName inFlight(temporary);
    e = LinkIn(file.get(), temporary);
    if (e == EEXIST) continue;
    if (e != 0) return {Outcome::TryNamed};
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      e = errno;
      ::unlink(temporary.c_str());
      return {Outcome::Failed, e};
    }
    return {Outcome::Done};
  }
  return {Outcome::TryNamed};
}

// Where O_TMPFILE is refused: a named temporary from the start, removed on
// every way out this process controls.
Outcome SaveThroughNamedFile(const fs::path& folder, const fs::path& target, std::span<const std::uint8_t> bytes) {
  std::mt19937 random(std::random_device{}());
  std::optional<InFlightName> inFlight;
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = TemporaryPath(folder, target.filename().string(), random);
    inFlight.reset();
    inFlight.emplace(temporary);
    fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {Outcome::Failed, errno, true};
  FileDescriptor file(fd);
  auto fail = [&](int errorNumber) {
    file.Close();
    ::unlink(temporary.c_str());
    return Outcome{Outcome::Failed, errorNumber};
  };
  KeepPermissionsOf(target, file.get());
  if (int e = WriteAll(file.get(), bytes); e != 0) return fail(e);
  if (::fsync(file.get()) != 0) return fail(errno);
  if (int e = file.Close(); e != 0) return fail(e);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  return {Outcome::Done};
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes) {
  struct stat info {};
  // Refused before the open: opening a FIFO for reading waits for a writer.
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    error = Describe("cannot read", path, NotARegularFile(info.st_mode));
    return false;
  }
  // Non-blocking too, should a FIFO take the file's place meanwhile.
  FileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) {
    error = Describe("cannot open", path, Reason(errno));
    return false;
  }
  if (::fstat(file.get(), &info) != 0) {
    error = Describe("cannot read", path, Reason(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = Describe("cannot read", path, S_ISDIR(info.st_mode) ? Reason(EISDIR) : NotARegularFile(info.st_mode));
    return false;
  }
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    error = Describe("cannot read", path, tooLarge);
    return false;
  }

  // The size from fstat is only a hint: the file may change while we read,
  // and files of /proc report none. Read to the end, never past the limit.
  std::vector<std::uint8_t> content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = Describe("cannot read", path, Reason(errno));
      return false;
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
      error = Describe("cannot read", path, tooLarge);
      return false;
    }
    content.insert(content.end(), chunk, chunk + got);
  }
  bytes.swap(content);
  return true;
}

// Creates path only when nothing is there yet and writes bytes into it;
// *exists tells a name taken apart from a real failure.
bool WriteNewFile(const fs::path& path, std::span<const std::uint8_t> bytes, bool* exists, std::string* error) {
  *exists = false;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *exists = errno == EEXIST;
    *error = "cannot write " + path.string() + ": " + std::generic_category().message(errno);
    return false;
  }
  int failure = 0;
  for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno != EINTR) failure = errno;
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  ::unlink(path.c_str());  // a backup cut short would pass for a whole one
  *error = "cannot write " + path.string() + ": " + std::generic_category().message(failure);
  return false;
}

void RemoveTemporariesInFlight() noexcept {
  for (InFlightSlot& slot : inFlightSlots) {
    if (slot.named.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
}

namespace file_io_detail {

bool WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error,
                         TemporaryKind kind) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return WriteSpecialFile(path, info.st_mode, bytes, error);

  fs::path target;
  if (int e = ResolveLinks(path, target); e != 0) {
    error = Describe("cannot write", path, Reason(e));
    return false;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  RemoveStaleTemporaries(folder, target.filename().string());

  Outcome outcome{Outcome::TryNamed};
  if (kind == TemporaryKind::Anonymous) outcome = SaveThroughUnnamedFile(folder, target, bytes);
  if (outcome.kind == Outcome::TryNamed) outcome = SaveThroughNamedFile(folder, target, bytes);
  if (outcome.kind == Outcome::Failed) {
    const std::string reason =
        outcome.creating ? FolderRefusal(folder, outcome.errorNumber) : Reason(outcome.errorNumber);
    error = Describe("cannot write", path, reason);
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace file_io_detail
}  // namespace t4700
