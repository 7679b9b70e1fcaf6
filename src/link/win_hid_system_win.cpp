// The HID backend on Windows: the only file that includes the Windows HID
// headers. SetupAPI lists the HID interfaces; each device is a CreateFile
// handle driven through HID.DLL and overlapped I/O.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <atomic>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "link/system_hid_backend.h"
#include "link/wide_text.h"
#include "link/win_hid.h"

namespace t4700 {
namespace winhid {
namespace {

// A product string is at most 126 UTF-16 units (the USB string descriptor's limit).
constexpr DWORD kProductStringUnits = 127;
// An interface detail far beyond a path's length comes from a broken driver.
constexpr DWORD kMaxInterfaceDetailBytes = 64 * 1024;

// Copies each UTF-16 unit into a wchar_t unchanged, which keeps the text intact because wchar_t is
// 16 bits on Windows.
std::wstring ToWide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// Reads the calling thread's last Win32 error, so it must run straight after the failing call,
// before another call can replace that error.
std::string LastErrorText() {
  return std::system_category().message(static_cast<int>(::GetLastError()));
}

// HidAccess::None maps to 0, an open that asks for neither read nor write rights.
DWORD DesiredAccess(HidAccess access) {
  switch (access) {
    case HidAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    case HidAccess::Read: return GENERIC_READ;
    case HidAccess::Write: return GENERIC_WRITE;
    case HidAccess::None: return 0;
  }
  return 0;
}

// Owns one kernel handle and closes it on destruction, and copying is deleted so two owners never
// close the same handle. Both nullptr (CreateEventW's failure value) and INVALID_HANDLE_VALUE
// (CreateFileW's) count as no handle.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Manual reset, starting unsignalled: a signal stays set until ResetEvent, so the stop event, once
// set, wakes every later wait.
HANDLE ManualResetEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

class Win32DeviceFile : public DeviceFile {
 public:
  explicit Win32DeviceFile(HANDLE handle)
      : handle_(handle), stopEvent_(ManualResetEvent()), readEvent_(ManualResetEvent()),
        writeEvent_(ManualResetEvent()) {}

  bool EventsReady() const { return stopEvent_.valid() && readEvent_.valid() && writeEvent_.valid(); }

  std::optional<std::u16string> ProductString() override {
    wchar_t text[kProductStringUnits + 1] = {};
    // The size passed is 127 units, but the buffer holds 128, so the last unit stays zero even
    // when the driver fills all it was given. An empty product string comes back as an empty
    // value, not as nullopt.
    if (!::HidD_GetProductString(handle_.get(), text, kProductStringUnits * sizeof(wchar_t))) return std::nullopt;
    std::u16string product;
    for (DWORD i = 0; i < kProductStringUnits && text[i] != 0; ++i) product += static_cast<char16_t>(text[i]);
    return product;
  }

  bool ReadAttributes() override {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    return ::HidD_GetAttributes(handle_.get(), &attributes) != FALSE;
  }

  std::optional<ReportLengths> Capabilities() override {
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!::HidD_GetPreparsedData(handle_.get(), &preparsed)) return std::nullopt;
    HIDP_CAPS caps{};
    // The preparsed data is freed before the status is checked, so it is released on both paths.
    const NTSTATUS status = ::HidP_GetCaps(preparsed, &caps);
    ::HidD_FreePreparsedData(preparsed);
    if (status != HIDP_STATUS_SUCCESS) return std::nullopt;
    return ReportLengths{caps.InputReportByteLength, caps.OutputReportByteLength, caps.FeatureReportByteLength};
  }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    OVERLAPPED overlapped{};
    // The event is reset first, so the wait below ends on this write's completion and not on a
    // signal left over from an earlier one.
    overlapped.hEvent = writeEvent_.get();
    ::ResetEvent(writeEvent_.get());
    DWORD written = 0;
    // A write that finishes at once fills written directly, and a pending one is waited for.
    // Either way a short write, such as 40 of 65 bytes, returns false.
    if (!::WriteFile(handle_.get(), data, static_cast<DWORD>(length), &written, &overlapped)) {
      if (::GetLastError() != ERROR_IO_PENDING) return false;
      if (!::GetOverlappedResult(handle_.get(), &overlapped, &written, TRUE)) return false;
    }
    return written == length;
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    return ::HidD_GetInputReport(handle_.get(), data, static_cast<ULONG>(length)) != FALSE;
  }

  ReadStatus Read(std::uint8_t* data, std::size_t length, std::size_t* received) override {
    if (stopped_) return ReadStatus::Cancelled;
    OVERLAPPED overlapped{};
    overlapped.hEvent = readEvent_.get();
    ::ResetEvent(readEvent_.get());
    DWORD got = 0;
    if (!::ReadFile(handle_.get(), data, static_cast<DWORD>(length), &got, &overlapped)) {
      if (::GetLastError() != ERROR_IO_PENDING) return ReadStatus::Failed;
      const HANDLE events[2] = {readEvent_.get(), stopEvent_.get()};
      // Index 0 is the read finishing and index 1 is the stop request. When both are set the wait
      // reports the lower index, so a read that completed wins over a stop signalled at the same
      // moment.
      const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
      if (woken != WAIT_OBJECT_0) {
        // Told to stop (or the wait broke): the read must end before its buffer goes.
        ::CancelIoEx(handle_.get(), &overlapped);
        ::GetOverlappedResult(handle_.get(), &overlapped, &got, TRUE);
        // Only the stop event gives Cancelled, and WAIT_FAILED or any other result gives Failed.
        // Whatever the read delivered before the cancel is dropped.
        return woken == WAIT_OBJECT_0 + 1 ? ReadStatus::Cancelled : ReadStatus::Failed;
      }
      if (!::GetOverlappedResult(handle_.get(), &overlapped, &got, FALSE)) return ReadStatus::Failed;
    }
    *received = got;
    return ReadStatus::Report;
  }

  void CancelRead() override {
    // The flag is set before the event: a Read that starts later sees the flag and issues no I/O,
    // and a Read already waiting is woken by the event. The event is never reset, so cancelling is
    // permanent for this file.
    stopped_ = true;
    ::SetEvent(stopEvent_.get());
  }

 private:
  Handle handle_;
  Handle stopEvent_;
  Handle readEvent_;
  Handle writeEvent_;
  std::atomic<bool> stopped_{false};
};

class Win32System : public System {
 public:
  std::vector<std::u16string> InterfacePaths() override {
    std::vector<std::u16string> paths;
    GUID hidClass;
    ::HidD_GetHidGuid(&hidClass);
    HDEVINFO set = ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    for (DWORD index = 0;; ++index) {
      SP_DEVICE_INTERFACE_DATA interfaceData{};
      interfaceData.cbSize = sizeof interfaceData;
      // Any failure of the enumeration, normally running past the last interface, ends the list,
      // while an interface whose path cannot be read is only skipped.
      if (!::SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &interfaceData)) break;
      if (std::optional<std::u16string> path = DevicePath(set, interfaceData)) paths.push_back(std::move(*path));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return paths;
  }

  std::unique_ptr<DeviceFile> OpenFile(const std::u16string& path, HidAccess access, bool overlapped,
                                       std::string* error) override {
    const std::wstring widePath = ToWide(path);
    HANDLE handle = ::CreateFileW(widePath.c_str(), DesiredAccess(access), FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (error) *error = LastErrorText();
      return nullptr;
    }
    auto file = std::make_unique<Win32DeviceFile>(handle);
    if (!file->EventsReady()) {
      if (error) *error = LastErrorText();
      return nullptr;
    }
    return file;
  }

 private:
  static std::optional<std::u16string> DevicePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    // The first call, with no buffer, only reports the detail's byte count in size. Its failure is
    // ignored, and a size left at 0 rejects the interface below.
    DWORD size = 0;
    ::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &size, nullptr);
    constexpr DWORD kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    // The size must leave room past the fixed cbSize field for some path, and a size over 64 KiB
    // is refused before anything is allocated.
    if (size <= kPathOffset || size > kMaxInterfaceDetailBytes) return std::nullopt;
    // DWORD elements keep the structure aligned.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD) + 1, 0);
    // The buffer is rounded up to whole DWORDs, plus one spare, and zeroed, so a path that fills
    // all size bytes still has a zero after it. For size 90 that is (90 + 3) / 4 + 1 = 24 DWORDs,
    // 96 bytes.
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, size, nullptr, nullptr)) {
      return std::nullopt;
    }
    // The path ends at its NUL or at the end of what the call filled, whichever comes first.
    const std::size_t maxUnits = (size - kPathOffset) / sizeof(wchar_t);
    // If DevicePath sat at offset 4, a size of 90 would allow at most (90 - 4) / 2 = 43 units.
    const wchar_t* units = detail->DevicePath;
    std::u16string path;
    for (std::size_t i = 0; i < maxUnits && units[i] != 0; ++i) path += static_cast<char16_t>(units[i]);
    if (path.empty()) return std::nullopt;
    return path;
  }
};

}  // namespace
}  // namespace winhid

// The platform's entry point: the shared backend rules run over the real Win32 seam, and the
// backend takes ownership of it.
std::unique_ptr<HidBackend> CreateSystemHidBackend() {
  return winhid::CreateBackend(std::make_unique<winhid::Win32System>());
}

}  // namespace t4700
