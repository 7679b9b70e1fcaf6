#include "platform/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <io.h>

namespace t4700::platform {
namespace {

std::atomic<BeforeEnd> beforeEnd{nullptr};
std::atomic<std::atomic<bool>*> interruptTarget{nullptr};
std::atomic<bool> interruptCaught{false};

std::string Utf8Of(const wchar_t* text, int units) {
  if (units == 0) return {};
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, units, out.data(), bytes, nullptr, nullptr);
  return out;
}

// The one console handler, registered once: it answers for CatchInterrupt and
// EndOnSignals alike, whichever came first. It runs on a thread of its own
// that the system starts for the event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    std::atomic<bool>* target = interruptTarget.load();
    if (target != nullptr && !interruptCaught.exchange(true)) {
      target->store(true);
      WriteToStderrInHandler("\nBreak requested; Ctrl-C again to quit.\n");
      return TRUE;
    }
  }
  const BeforeEnd last = beforeEnd.load();
  if (last == nullptr) return FALSE;  // the system's default: the process ends
  last();
  // At once, as a signal's default would: the other threads are not let on.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

void HandleConsoleControl() {
  static const bool registered = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != FALSE;
  (void)registered;
}

}  // namespace

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_s(&local, &time);
  return local;
}

std::string ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return Utf8Of(path.data(), static_cast<int>(length));
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8Of(wide[i], static_cast<int>(std::wcslen(wide[i]))));
  ::LocalFree(wide);
  return arguments;
}

bool CanCreateFilesIn(const std::filesystem::path& folder) {
  // Folder attributes say nothing of the rights to it: try a file that goes when closed.
  const std::filesystem::path probe =
      (folder.empty() ? std::filesystem::path(L".") : folder) /
      (L".t4700-probe-" + std::to_wstring(::GetCurrentProcessId()));
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

std::optional<std::filesystem::path> UserConfigFolder() {
  if (const wchar_t* appData = ::_wgetenv(L"APPDATA"); appData != nullptr && *appData != L'\0') {
    return std::filesystem::path(appData);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> UserDataFolder() {
  if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') {
    return std::filesystem::path(local);
  }
  return std::nullopt;
}

bool StderrIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

void UseUtf8Console() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

void EndOnSignals(BeforeEnd last) {
  beforeEnd.store(last);
  HandleConsoleControl();
}

void StopEndingOnSignals() { beforeEnd.store(nullptr); }

void CatchInterrupt(std::atomic<bool>* target) {
  interruptCaught.store(false);
  interruptTarget.store(target);
  HandleConsoleControl();
}

void StopCatchingInterrupt() { interruptTarget.store(nullptr); }

void WriteToStderrInHandler(const char* text) noexcept {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

}  // namespace t4700::platform
