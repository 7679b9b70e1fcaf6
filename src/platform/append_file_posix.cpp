#include "platform/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace t4700::platform {

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& utf8Path, std::string* reason) {
  // Non-blocking open: a FIFO that nobody reads is refused instead of waited for.
  int fd;
  do {
    fd = ::open(utf8Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<AppendFile>(new AppendFile(fd));
}

AppendFile::~AppendFile() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

bool AppendFile::Write(std::string_view bytes, std::string* reason) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(static_cast<int>(native_), next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *reason = std::strerror(written < 0 ? errno : EIO);
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AppendFile::Close(std::string* reason) {
  const int fd = static_cast<int>(native_);
  native_ = -1;
  if (::close(fd) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

void AppendFile::WriteInHandler(const char* text) const noexcept {
  ssize_t ignored = ::write(static_cast<int>(native_), text, std::strlen(text));
  (void)ignored;
}

}  // namespace t4700::platform
