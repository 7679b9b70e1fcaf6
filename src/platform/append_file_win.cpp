#include "platform/append_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "platform/error_reason_win.h"
#include "platform/utf8_path.h"

namespace t4700::platform {
namespace {

HANDLE HandleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& utf8Path, std::string* reason) {
  // Append-only access: every write lands at the end, even with other writers.
  // Others may read, write and delete it meanwhile, as on the other platforms.
  HANDLE file = ::CreateFileW(PathFromUtf8(utf8Path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = ErrorReason(::GetLastError());
    return nullptr;
  }
  return std::unique_ptr<AppendFile>(new AppendFile(reinterpret_cast<std::intptr_t>(file)));
}

AppendFile::~AppendFile() {
  if (HandleOf(native_) != INVALID_HANDLE_VALUE) ::CloseHandle(HandleOf(native_));
}

bool AppendFile::Write(std::string_view bytes, std::string* reason) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : (DWORD{1} << 30);
    DWORD written = 0;
    if (!::WriteFile(HandleOf(native_), next, chunk, &written, nullptr)) {
      *reason = ErrorReason(::GetLastError());
      return false;
    }
    if (written == 0) {
      *reason = ErrorReason(ERROR_WRITE_FAULT);
      return false;
    }
    next += written;
    left -= written;
  }
  return true;
}

bool AppendFile::Close(std::string* reason) {
  const HANDLE file = HandleOf(native_);
  native_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  if (::CloseHandle(file)) return true;
  *reason = ErrorReason(::GetLastError());
  return false;
}

void AppendFile::WriteInHandler(const char* text) const noexcept {
  DWORD written = 0;
  ::WriteFile(HandleOf(native_), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

}  // namespace t4700::platform
