#include "platform/error_reason_win.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <system_error>

namespace t4700::platform {

std::string ErrorReason(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return std::generic_category().message(ENOENT);
    case ERROR_ACCESS_DENIED: return std::generic_category().message(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::generic_category().message(ENOSPC);
    default: return std::system_category().message(static_cast<int>(code));
  }
}

}  // namespace t4700::platform
