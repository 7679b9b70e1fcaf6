// The Windows HID backend's rules over a scripted seam: which interfaces are
// listed, which access an open ends up with, and how reports are sized.
#include "link/win_hid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/system_hid_backend.h"
#include "link/wide_text.h"

namespace t4700::winhid {
namespace {

// Each test changes only the field it is about. The defaults describe an interface that answers
// every query, has 64-byte input and output reports and opens with any access.
struct ScriptedInterface {
  std::optional<std::u16string> product = u"T-4700_CFG";
  bool attributes = true;
  std::optional<ReportLengths> caps = ReportLengths{64, 64, 0};
  // OpenFile succeeds only for an access in this list. An empty list makes even an open with
  // HidAccess::None fail.
  std::vector<HidAccess> opensWith = {HidAccess::ReadWrite, HidAccess::Read, HidAccess::Write, HidAccess::None};
};

// One recorded OpenFile call, so a test can check the path, access and overlapped flag of every
// try in the order they were made.
struct OpenCall {
  std::u16string path;
  HidAccess access;
  bool overlapped;
};

// What the scripted files saw, shared with the test after the device is gone.
struct FileLog {
  // The bytes of each write as the device passed them down, padding included.
  std::vector<std::vector<std::uint8_t>> writes;
  // The buffer length of each GetInputReport call. It shows the size the device asked for, not the
  // caller's buffer size.
  std::vector<std::size_t> inputReportLengths;
  // Bytes the next Read copies out. They are never consumed, so every Read sees the same data.
  std::vector<std::uint8_t> nextRead;
};

class ScriptedFile : public DeviceFile {
 public:
  // The script is copied, so later changes to the test's ScriptedInterface do not reach a file
  // already opened. The log is held by reference and must outlive the file.
  ScriptedFile(const ScriptedInterface& script, FileLog& log) : script_(script), log_(log) {}
  std::optional<std::u16string> ProductString() override { return script_.product; }
  bool ReadAttributes() override { return script_.attributes; }
  std::optional<ReportLengths> Capabilities() override { return script_.caps; }
  bool Write(const std::uint8_t* data, std::size_t length) override {
    log_.writes.emplace_back(data, data + length);
    return true;
  }
  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    log_.inputReportLengths.push_back(length);
    // Byte 0 is left as the caller set it, the way a report ID goes out. Every later byte i
    // becomes i, so a test can see which positions came back.
    for (std::size_t i = 1; i < length; ++i) data[i] = static_cast<std::uint8_t>(i);
    return true;
  }
  ReadStatus Read(std::uint8_t* data, std::size_t length, std::size_t* received) override {
    // At most the caller's length is copied. When nextRead is shorter, received is the short count
    // and the rest of the buffer is left untouched here.
    const std::size_t n = std::min(length, log_.nextRead.size());
    std::copy_n(log_.nextRead.begin(), n, data);
    *received = n;
    return ReadStatus::Report;
  }
  void CancelRead() override {}

 private:
  ScriptedInterface script_;
  FileLog& log_;
};

// Plays the operating system. It lists the scripted paths in their order, opens them as each
// script allows, and logs every open attempt.
class ScriptedSystem : public System {
 public:
  std::vector<std::pair<std::u16string, ScriptedInterface>> interfaces;
  std::vector<OpenCall> opens;
  FileLog log;

  std::vector<std::u16string> InterfacePaths() override {
    std::vector<std::u16string> paths;
    for (const auto& entry : interfaces) paths.push_back(entry.first);
    return paths;
  }
  std::unique_ptr<DeviceFile> OpenFile(const std::u16string& path, HidAccess access, bool overlapped,
                                       std::string* error) override {
    opens.push_back({path, access, overlapped});
    // The first entry with a matching path decides. An access it does not allow breaks out to the
    // same denial as an unknown path.
    for (const auto& [p, script] : interfaces) {
      if (p != path) continue;
      if (std::find(script.opensWith.begin(), script.opensWith.end(), access) == script.opensWith.end()) break;
      return std::make_unique<ScriptedFile>(script, log);
    }
    // The text carries no path; the device layer is expected to prefix it.
    if (error) *error = "Access is denied.";
    return nullptr;
  }
};

TEST(WinHidTest, Utf16AndUtf8ConvertBothWaysAndSurviveMalformedInput) {
  // Trailing blanks pass through both conversions unchanged.
  const std::u16string modem = u"USBQRT-3         ";
  EXPECT_EQ(Utf16ToUtf8(modem), "USBQRT-3         ");
  EXPECT_EQ(Utf8ToUtf16("\\\\?\\hid#vid_0483&pid_5750#Устройство"), u"\\\\?\\hid#vid_0483&pid_5750#Устройство");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F50C"), "\xF0\x9F\x94\x8C");                 // a surrogate pair
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x94\x8C"), u"\U0001F50C");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");  // a lone surrogate
  // Each byte of the invalid two-byte form becomes its own U+FFFD, so 'a' and 'b' keep their
  // places around two replacements.
  EXPECT_EQ(Utf8ToUtf16("a\xC0\xAF" "b"), u"a\uFFFD\uFFFDb");                   // an overlong '/'
  EXPECT_EQ(Utf8ToUtf16("\xD0"), u"\uFFFD");                                   // cut off
  EXPECT_EQ(WideToUtf8(L"Модем"), "Модем");
}

TEST(WinHidTest, EnumerationLeavesOutWhatCannotBeOpenedOrDoesNotAnswer) {
  ScriptedSystem system;
  ScriptedInterface unopenable;
  unopenable.opensWith = {};
  ScriptedInterface noAttributes;
  noAttributes.attributes = false;
  ScriptedInterface noCaps;
  noCaps.caps = std::nullopt;
  ScriptedInterface nameless;
  nameless.product = std::nullopt;
  ScriptedInterface modem;
  modem.product = u"USBQRT-3         ";
  // Interfaces a to c must be dropped: a fails to open, b fails the attribute query and c fails
  // the capability query. Interfaces d, e, f and g must be kept, in listing order.
  system.interfaces = {{u"\\\\?\\hid#a", unopenable}, {u"\\\\?\\hid#b", noAttributes}, {u"\\\\?\\hid#c", noCaps},
                       {u"\\\\?\\hid#d", nameless},   {u"\\\\?\\hid#e", modem},        {u"\\\\?\\hid#f", {}},
                       {u"\\\\?\\hid#g", {}}};

  const std::vector<HidDeviceInfo> devices = EnumerateDevices(system);

  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].product, "\\\\?\\hid#d");  // listed under its path
  EXPECT_EQ(devices[1].product, "USBQRT-3         ");
  EXPECT_EQ(devices[2].product, "T-4700_CFG");  // two alike: both listed, in order
  EXPECT_EQ(devices[3].product, "T-4700_CFG");
  EXPECT_EQ(devices[3].path, "\\\\?\\hid#g");
  for (const OpenCall& call : system.opens) {  // asked who it is without access, not overlapped
    EXPECT_EQ(call.access, HidAccess::None);
    EXPECT_FALSE(call.overlapped);
  }
}

// Each row drops the first allowed access from the script, so the open needs one more try per row.
// The empty row fails all four tries and returns no device.
TEST(WinHidTest, OpenTriesReadWriteThenReadThenWriteThenNone) {
  struct Case {
    std::vector<HidAccess> opensWith;
    std::optional<HidAccess> expected;
    std::size_t tries;
  };
  const Case cases[] = {
      {{HidAccess::ReadWrite, HidAccess::Read, HidAccess::Write, HidAccess::None}, HidAccess::ReadWrite, 1},
      {{HidAccess::Read, HidAccess::Write, HidAccess::None}, HidAccess::Read, 2},
      {{HidAccess::Write, HidAccess::None}, HidAccess::Write, 3},
      {{HidAccess::None}, HidAccess::None, 4},
      {{}, std::nullopt, 4},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    ScriptedInterface script;
    script.opensWith = c.opensWith;
    system.interfaces = {{u"\\\\?\\hid#Устройство", script}};
    std::string error;
    std::unique_ptr<HidDevice> device = OpenDevice(system, "\\\\?\\hid#Устройство", &error);

    ASSERT_EQ(system.opens.size(), c.tries);
    for (std::size_t i = 0; i < c.tries; ++i) {
      // The order is checked against kOpenAccessOrder itself. Unlike the enumeration opens, every
      // try here asks for overlapped I/O.
      EXPECT_EQ(system.opens[i].access, kOpenAccessOrder[i]);
      EXPECT_TRUE(system.opens[i].overlapped);
      EXPECT_EQ(system.opens[i].path, u"\\\\?\\hid#Устройство");
    }
    if (c.expected) {
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(device->Access(), *c.expected);
    } else {
      EXPECT_EQ(device, nullptr);
      // The system's error text comes back prefixed with the UTF-8 path and ": ".
      EXPECT_EQ(error, "\\\\?\\hid#Устройство: Access is denied.");
    }
  }
}

TEST(WinHidTest, ReportsTravelAtTheDevicesOwnLengths) {
  ScriptedSystem system;
  ScriptedInterface script;
  // A length of 65 is one more than the 64-byte payloads below. This exercises padding, and shows
  // that the input request uses the device's length rather than the buffer's.
  script.caps = ReportLengths{65, 65, 0};
  system.interfaces = {{u"p", script}};
  std::unique_ptr<HidDevice> device = OpenDevice(system, "p", nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->InputReportLength(), 65u);
  EXPECT_EQ(device->OutputReportLength(), 65u);

  const std::vector<std::uint8_t> command(64, 0x22);
  ASSERT_TRUE(device->Write(command.data(), command.size()));
  ASSERT_EQ(system.log.writes.size(), 1u);
  EXPECT_EQ(system.log.writes[0].size(), 65u);  // zero-padded to the output length
  EXPECT_EQ(system.log.writes[0][63], 0x22);
  EXPECT_EQ(system.log.writes[0][64], 0);
  const std::vector<std::uint8_t> tooLong(66, 1);
  // A command longer than the 65-byte output report is refused.
  EXPECT_FALSE(device->Write(tooLong.data(), tooLong.size()));

  // Only reply[0] starts nonzero, as the report ID to ask for.
  std::uint8_t reply[64] = {1};
  ASSERT_TRUE(device->GetInputReport(reply, sizeof reply));
  // The request goes out at 65 bytes although the caller's buffer holds only 64.
  EXPECT_EQ(system.log.inputReportLengths, std::vector<std::size_t>{65});
  EXPECT_EQ(reply[0], 1);  // the wanted report ID went out and stays
  // Byte 63 was set by the scripted fill, so it came back through the 65-byte request into the
  // 64-byte buffer.
  EXPECT_EQ(reply[63], 63);

  // A short read from the driver still hands over the whole, cleared input buffer.
  system.log.nextRead = {7, 2, 0x07};
  std::vector<std::uint8_t> in(65, 0xEE);
  std::size_t received = 0;
  ASSERT_EQ(device->Read(in.data(), in.size(), &received), ReadStatus::Report);
  // The driver gives 3 bytes, yet received is 65. in[2] holds 0x07, and in[64], set to 0xEE
  // before, comes back as 0.
  EXPECT_EQ(received, 65u);
  EXPECT_EQ(in[2], 0x07);
  EXPECT_EQ(in[64], 0);
}

TEST(WinHidTest, AccessDecidesWhatTheDeviceDoes) {
  const struct {
    HidAccess access;
    bool writes;
    bool reads;
  } cases[] = {{HidAccess::Write, true, false}, {HidAccess::Read, false, true}, {HidAccess::None, false, false}};
  for (const auto& c : cases) {
    ScriptedSystem system;
    ScriptedInterface script;
    // Allowing only this access means the first try in the open order that matches it is the one
    // kept.
    script.opensWith = {c.access};
    system.interfaces = {{u"p", script}};
    system.log.nextRead = {1};
    std::unique_ptr<HidDevice> device = OpenDevice(system, "p", nullptr);
    ASSERT_NE(device, nullptr);
    const std::vector<std::uint8_t> report(64, 1);
    EXPECT_EQ(device->Write(report.data(), report.size()), c.writes);
    std::vector<std::uint8_t> in(64);
    std::size_t received = 0;
    EXPECT_EQ(device->Read(in.data(), in.size(), &received) == ReadStatus::Report, c.reads);
  }
}

TEST(WinHidTest, AnOpenWithoutUsableReportLengthsFails) {
  for (const std::optional<ReportLengths>& caps :
       {std::optional<ReportLengths>(), std::optional<ReportLengths>(ReportLengths{1u << 20, 64, 0})}) {
    ScriptedSystem system;
    ScriptedInterface script;
    script.caps = caps;
    system.interfaces = {{u"p", script}};
    std::string error;
    EXPECT_EQ(OpenDevice(system, "p", &error), nullptr);
    EXPECT_EQ(error, "p: no usable report lengths");
  }
}

#ifdef _WIN32
// Runs only on Windows, against the real system backend rather than the scripted one.
TEST(WinHidTest, TheSystemBackendEnumeratesWithoutError) {
  // No device is plugged in where the tests run: an empty list is fine.
  std::unique_ptr<HidBackend> backend = CreateSystemHidBackend();
  // Every listed device must come with a non-empty product name.
  for (const HidDeviceInfo& device : backend->Enumerate()) EXPECT_FALSE(device.product.empty());
  std::string error;
  // The error for an absent path must name that path.
  EXPECT_EQ(backend->Open("\\\\?\\hid#no-such-device", &error), nullptr);
  EXPECT_NE(error.find("no-such-device"), std::string::npos);
}
#endif

}  // namespace
}  // namespace t4700::winhid
