#include "link/connection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link_fixture.h"

namespace t4700 {
namespace {

using test::DescribeModemReports;
using test::FakeHid;

const char kModem[] = "USBQRT-3         ";
const char kNoAckLine[] = "**************** ERROR: Не удается соединиться с базовым блоком! **********************";
const char kInfoLine[] = "Устройство T-4700_CFG    SN: 00C0FFEE  ПО версии 3.37.012 boot=0";

std::vector<std::uint8_t> InfoReply(std::uint8_t boot) {
  std::vector<std::uint8_t> reply(32, 0);
  reply[0] = 0x92;
  const std::string name = "T-4700_CFG  ";
  const std::string version = "3.37.012";
  std::copy(name.begin(), name.end(), reply.begin() + 1);
  std::copy(version.begin(), version.end(), reply.begin() + 13);
  reply[21] = 0xEE;
  reply[22] = 0xFF;
  reply[23] = 0xC0;
  reply[29] = boot;
  return reply;
}

// A unit on USB answering the information request in the given mode.
FakeHid::WriteHandler UsbUnitInMode(std::uint8_t boot) {
  return test::UsbUnit([boot](const std::vector<std::uint8_t>& command) {
    return command[0] == 0x12 ? InfoReply(boot) : std::vector<std::uint8_t>{0xF0};
  });
}

bool Contains(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

class ConnectionTest : public LinkFixture {
 protected:
  // The unit behind the modem: pairs with its own address and answers the information request.
  void UnitAnswers(bool pairing, bool info, std::uint8_t pairingCode = 0xA0) {
    modem.Unit = [=](const std::vector<std::uint8_t>& payload) -> std::vector<std::uint8_t> {
      if (payload[0] == 0x20 && pairing) return {pairingCode, 'U', 'N', 'I', 'T', '1'};
      if (payload[0] == 0x12 && info) return InfoReply(0);
      return {};
    };
  }
  void ModemPresent() {
    hid.SetDevices({{"/dev/mouse", "Mouse"}, {"/dev/modem", kModem}});
    hid.SetWriteHandler(modem.Handler());
  }
  const LinkState& state() { return link->State(); }
};

// ---- USB -------------------------------------------------------------------

TEST_F(ConnectionTest, UsbWithoutUnit) {
  hid.SetDevices({{"/dev/modem", kModem}});
  EXPECT_FALSE(ConnectUsb(*link));
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"T-4700 Not Found !"});
  EXPECT_EQ(hid.OpenCount(), 0);
  EXPECT_FALSE(state().UsbConnected);
}

TEST_F(ConnectionTest, UsbUnitInConfigurationMode) {
  hid.SetDevices({{"/dev/modem", kModem}, {"/dev/unit", "MCU T-4700_CFG"}});
  hid.SetWriteHandler(UsbUnitInMode(0));
  EXPECT_TRUE(ConnectUsb(*link));
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"MCU T-4700_CFG found", kInfoLine}));
  EXPECT_EQ(hid.OpenPath(), "/dev/unit");
  EXPECT_TRUE(state().UsbConnected);
  EXPECT_TRUE(state().ConfigMode);
  EXPECT_FALSE(state().BootMode);
  EXPECT_EQ(host.EnableMenusCalls(), std::vector<bool>{true});
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive));
}

TEST_F(ConnectionTest, TwoUnitsOnUsbOpenTheLaterAndKeepBothModes) {
  hid.SetDevices({{"/dev/boot", "T-4700_boot"}, {"/dev/cfg", "T-4700_CFG"}});
  hid.SetWriteHandler(UsbUnitInMode(0));
  EXPECT_TRUE(ConnectUsb(*link));
  EXPECT_EQ(hid.OpenPath(), "/dev/cfg");
  EXPECT_EQ(host.Lines().front(), "T-4700_CFG found");
  EXPECT_TRUE(state().BootMode);
  EXPECT_TRUE(state().ConfigMode);
}

TEST_F(ConnectionTest, UnitNameIsMatchedInItsExactCase) {
  hid.SetDevices({{"/dev/unit", "t-4700_cfg"}});
  EXPECT_FALSE(ConnectUsb(*link));
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"T-4700 Not Found !"});
}

TEST_F(ConnectionTest, ReconnectClosesTheOpenDeviceFirst) {
  hid.SetDevices({{"/dev/unit", "T-4700_CFG"}});
  hid.SetWriteHandler(UsbUnitInMode(0));
  ASSERT_TRUE(ConnectUsb(*link));
  host.ClearLines();
  ASSERT_TRUE(ConnectUsb(*link));
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"Устройство отключено.", "T-4700_CFG found", kInfoLine}));
  EXPECT_EQ(host.EnableMenusCalls(), (std::vector<bool>{true, false, true}));
}

TEST_F(ConnectionTest, UnitWithoutInformationReplyLeavesMenusOff) {
  hid.SetDevices({{"/dev/unit", "T-4700_CFG"}});
  hid.SetWriteHandler(test::UsbUnit([](const std::vector<std::uint8_t>&) { return std::vector<std::uint8_t>{}; }));
  EXPECT_FALSE(ConnectUsb(*link));
  EXPECT_EQ(host.Lines().back(), "Error! Нет ответа от устройства по USB на команду 0x12.");
  EXPECT_TRUE(host.EnableMenusCalls().empty());
}

// A device this user may not open is left out of the list the connect
// searches: listed after a usable unit it must not be chosen over it, and
// alone it is named with its reason after "Not Found".
struct RefusedCase {
  const char* name;
  bool radio;
  std::vector<FakeHid::DeviceDesc> devices;
  std::vector<std::string> lines;  // the connect's first lines
  const char* opened;              // "" = nothing opened
};

class RefusedDeviceTest : public ConnectionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDeviceTest, IsNotChosenAndIsNamedWhenNothingElseFits) {
  const RefusedCase& c = GetParam();
  hid.SetDevices(c.devices);
  hid.SetWriteHandler(c.radio ? modem.Handler() : UsbUnitInMode(0));
  UnitAnswers(true, true);
  const bool connected = c.radio ? ConnectRadio(*link) : ConnectUsb(*link);
  EXPECT_EQ(connected, *c.opened != '\0');
  const std::vector<std::string> lines = host.Lines();
  ASSERT_GE(lines.size(), c.lines.size()) << host.Transcript();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.lines.size())), c.lines);
  EXPECT_EQ(hid.OpenPath(), c.opened);
  if (!connected) {
    EXPECT_EQ(hid.OpenCount(), 0);
  }
}

const char kRefused[] = "нет прав на чтение и запись /dev/late";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDeviceTest,
    ::testing::Values(
        RefusedCase{"UsableUnitBeforeARefusedOne",
                    false,
                    {{"/dev/early", "T-4700_CFG"}, {"/dev/late", "T-4700_CFG", HidAccess::ReadWrite, kRefused}},
                    {"T-4700_CFG found", kInfoLine},
                    "/dev/early"},
        RefusedCase{"OnlyARefusedUnit",
                    false,
                    {{"/dev/late", "T-4700_boot", HidAccess::ReadWrite, kRefused}},
                    {"T-4700 Not Found !", std::string("Error! Не удалось открыть устройство: ") + kRefused},
                    ""},
        RefusedCase{"RefusedModem",
                    true,
                    {{"/dev/late", kModem, HidAccess::ReadWrite, kRefused}, {"/dev/unit", "T-4700_CFG"}},
                    {"USBQRT-3 Not Found !", std::string("Error! Не удалось открыть устройство: ") + kRefused},
                    ""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ---- radio -----------------------------------------------------------------

TEST_F(ConnectionTest, ModemIsTheWholeNameWithItsBlanksInAnyCase) {
  struct Case {
    const char* listed;
    bool found;
  };
  for (const Case& c : {Case{"USBQRT-3", false}, Case{"usbqrt-3         ", true}, Case{"UsbQrt-3         ", true},
                        Case{"USBQRT-3          ", false}, Case{"xUSBQRT-3         ", false}}) {
    SCOPED_TRACE(c.listed);
    LinkRig rig;
    rig.hid.SetDevices({{"/dev/modem", c.listed}});
    rig.modem.Statuses.assign(200, 0x10);  // nothing answers: the connect ends after the search
    ConnectRadio(*rig.link);
    EXPECT_EQ(rig.host.Lines().front(), c.found ? "USBQRT-3 found" : "USBQRT-3 Not Found !");
    EXPECT_EQ(rig.link->State().RadioMode.load(), c.found);
  }
}

TEST_F(ConnectionTest, RadioConnectPairsAndMovesToTheUnitsAddress) {
  ModemPresent();
  UnitAnswers(true, true);
  EXPECT_TRUE(ConnectRadio(*link));
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"USBQRT-3 found", "CONNECT OK", kInfoLine}));
  EXPECT_EQ(hid.OpenPath(), "/dev/modem");
  EXPECT_TRUE(state().RadioMode);
  EXPECT_TRUE(state().RadioConnected);
  EXPECT_TRUE(state().ConfigMode);
  EXPECT_EQ(host.EnableMenusCalls(), std::vector<bool>{true});
  EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive));

  const std::vector<std::string> writes = DescribeModemReports(hid.Writes());
  EXPECT_TRUE(Contains(writes, {"20:0E", "24:5F", "26:26", "23:03", "2A:7172737475", "30:7172737475", "3C:01", "3D:04"}));
  EXPECT_TRUE(Contains(writes, {"2A:554E495431", "30:554E495431"}));
  ASSERT_EQ(modem.Delivered.size(), 2u);
  EXPECT_EQ(modem.Delivered[0][0], 0x20);
  EXPECT_EQ(modem.Delivered[1][0], 0x12);
}

TEST_F(ConnectionTest, RadioConnectFailures) {
  struct Case {
    const char* name;
    bool acknowledged;
    bool pairing;
    std::uint8_t pairingCode;
    std::string line;
  };
  const Case cases[] = {
      {"not acknowledged", false, false, 0xA0, kNoAckLine},
      {"no reply", true, false, 0xA0, "Error! Нет ответа от QVX."},
      {"reply other than 0xA0", true, true, 0xF0, "Error: Устройство не поддерживает команду."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    rig.hid.SetDevices({{"/dev/modem", kModem}});
    rig.hid.SetWriteHandler(rig.modem.Handler());
    if (!c.acknowledged) rig.modem.Statuses.assign(200, 0x10);
    rig.modem.Unit = [&](const std::vector<std::uint8_t>&) {
      return c.pairing ? std::vector<std::uint8_t>{c.pairingCode, 1, 2, 3, 4, 5} : std::vector<std::uint8_t>{};
    };
    EXPECT_FALSE(ConnectRadio(*rig.link));
    const std::vector<std::string> lines = rig.host.Lines();
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), c.line) != lines.end());
    EXPECT_TRUE(rig.link->State().RadioMode);  // radio mode, no unit
    EXPECT_FALSE(rig.link->State().RadioConnected);
    EXPECT_FALSE(rig.host.TimerActive(TimerId::KeepAlive));
    EXPECT_TRUE(rig.host.EnableMenusCalls().empty());
    EXPECT_LE(rig.modem.Delivered.size(), 1u);
  }
}

TEST_F(ConnectionTest, InformationMissingAfterPairingLeavesLinkUpWithoutMode) {
  ModemPresent();
  UnitAnswers(true, false);
  EXPECT_FALSE(ConnectRadio(*link));
  EXPECT_EQ(host.Lines().back(), "Error! Нет ответа от QVX.");
  EXPECT_TRUE(state().RadioConnected);
  EXPECT_FALSE(state().BootMode);
  EXPECT_FALSE(state().ConfigMode);
  EXPECT_TRUE(host.EnableMenusCalls().empty());
  EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive));
}

TEST_F(ConnectionTest, KeepAliveOnlyWhileARadioLinkIsUp) {
  ModemPresent();
  UnitAnswers(true, true);
  KeepAliveTick(*link);
  ResumeKeepAlive(*link);
  EXPECT_TRUE(hid.Writes().empty());
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive));

  ASSERT_TRUE(ConnectRadio(*link));
  StopKeepAlive(*link);
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive));
  KeepAliveTick(*link);
  EXPECT_EQ(modem.Delivered.back()[0], 0xFF);
  ResumeKeepAlive(*link);
  EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive));
}

// A modem that goes away stops the keep-alive: no tick, no resume, until the
// next connect, which works at once after replugging.
TEST_F(ConnectionTest, ModemGoneStopsTheKeepAliveUntilTheNextConnect) {
  ModemPresent();
  UnitAnswers(true, true);
  ASSERT_TRUE(ConnectRadio(*link));
  ASSERT_TRUE(host.TimerActive(TimerId::KeepAlive));
  hid.Unplug();
  ASSERT_TRUE(test::WaitUntil([&] { return host.HasLine("Устройство отключено."); }));
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive));
  EXPECT_TRUE(state().RadioConnected);  // the flags stay; the transport is what went

  hid.ClearWrites();
  KeepAliveTick(*link);
  ResumeKeepAlive(*link);  // the end of an operation that was running
  EXPECT_TRUE(hid.Writes().empty());
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive));

  hid.SetDevices({{"/dev/mouse", "Mouse"}, {"/dev/modem", kModem}});
  ASSERT_TRUE(ConnectRadio(*link));
  EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive));
}

TEST_F(ConnectionTest, LeavingTheRadioLinkSendsLeaveAndDisablesMenus) {
  ModemPresent();
  UnitAnswers(true, true);
  ASSERT_TRUE(ConnectRadio(*link));
  LeaveRadio(*link);
  EXPECT_EQ(modem.Delivered.back()[0], 0x7F);
  EXPECT_EQ(host.EnableMenusCalls(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive));
  EXPECT_TRUE(state().RadioConnected);  // flags stay until the next connect
  EXPECT_TRUE(link->HidLink1().Active());
}

// ---- monitoring ------------------------------------------------------------

TEST_F(ConnectionTest, MonitoringListensOnItsChannelAndAddress) {
  ModemPresent();
  EXPECT_TRUE(StartMonitoring(*link, 7));
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"System ready on CH7 ->"});
  EXPECT_TRUE(state().MonitoringMode);
  EXPECT_FALSE(state().RadioMode);
  EXPECT_TRUE(host.TimerActive(TimerId::Monitoring));
  EXPECT_EQ(host.EnableMenusCalls(), std::vector<bool>{false});

  const std::vector<std::string> writes = DescribeModemReports(hid.Writes());
  EXPECT_TRUE(Contains(writes, {"3D:04", "20:0F", "3C:01", "3D:04", "25:07", "2A:136664B588", "30:136664B588", "CE1", "POLL"}));

  hid.ClearWrites();
  MonitoringPoll(*link);
  EXPECT_EQ(DescribeModemReports(hid.Writes()), std::vector<std::string>{"POLL"});
}

TEST_F(ConnectionTest, MonitoringWithoutModem) {
  hid.SetDevices({{"/dev/unit", "T-4700_CFG"}});
  EXPECT_FALSE(StartMonitoring(*link, 5));
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"USBQRT-3 Not Found !"});
  EXPECT_FALSE(host.TimerActive(TimerId::Monitoring));
}

TEST_F(ConnectionTest, RadioConnectStopsMonitoring) {
  ModemPresent();
  UnitAnswers(true, true);
  ASSERT_TRUE(StartMonitoring(*link, 5));
  std::vector<std::uint8_t> message{0x01, 0x00, 0x00, 0x00, 1, 'H', 'I'};
  message.resize(32);
  ASSERT_TRUE(hid.Push(test::ModemPayloadReport(message, 7)));
  ASSERT_EQ(host.Lines().size(), 2u);
  EXPECT_TRUE(host.Lines()[1].ends_with(" SN=00000001 HI"));

  ASSERT_TRUE(ConnectRadio(*link));
  EXPECT_FALSE(host.TimerActive(TimerId::Monitoring));
  EXPECT_FALSE(state().MonitoringMode);
  host.ClearLines();
  ASSERT_TRUE(hid.Push(test::ModemPayloadReport(message, 7)));
  EXPECT_TRUE(host.Lines().empty());
}

}  // namespace
}  // namespace t4700
