#include <gtest/gtest.h>

#include <ctime>

#include "link/connection.h"
#include "link_fixture.h"

namespace t4700 {
namespace {

using test::DescribeModemReports;
using test::ModemPayloadReport;
using test::ModemStatusReport;
using test::Report;

const char kNoAckLine[] = "**************** ERROR: Не удается соединиться с базовым блоком! **********************";

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// ---- direct USB ----------------------------------------------------------

using UsbProtocolTest = LinkFixture;

TEST_F(UsbProtocolTest, CommandTravelsWholeAndReplyIsFetched) {
  std::vector<std::uint8_t> seen;
  OpenUsb(test::UsbUnit([&](const std::vector<std::uint8_t>& command) {
    seen = command;
    return Bytes(63, 0x92);
  }));
  const CommandBlock block = Block(0x12, 0x40);
  ASSERT_EQ(link->SendCommand(block), 0);
  ASSERT_EQ(link->WaitReply(), 0);

  ASSERT_EQ(hid.Writes().size(), 1u);
  EXPECT_EQ(hid.Writes()[0].size(), 64u);
  EXPECT_EQ(hid.Writes()[0][0], 1);
  EXPECT_EQ(seen, std::vector<std::uint8_t>(block.begin(), block.end()));
  const ReplyBufferType& reply = link->ReplyBuffer();
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), Bytes(63, 0x92));
  EXPECT_TRUE(host.Lines().empty());
}

TEST_F(UsbProtocolTest, FailedWriteIsNotDelivered) {
  OpenUsb(test::UsbUnit([](const std::vector<std::uint8_t>&) { return Bytes(63, 0x92); }));
  hid.SetWriteFails(true);
  EXPECT_EQ(link->SendCommand(Block(0x22)), 1);
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"Error! Команда 0x22 не передана в устройство по USB."}));
}

TEST_F(UsbProtocolTest, FailedFetchIsNoReplyAndKeepsTheBuffer) {
  OpenUsb(test::UsbUnit([](const std::vector<std::uint8_t>&) { return Bytes(63, 0x92); }));
  hid.SetInputReportFails(true);
  link->ReplyBuffer().fill(0xEE);
  ASSERT_EQ(link->SendCommand(Block(0x12)), 0);
  EXPECT_EQ(link->WaitReply(), 1);
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"Error! Нет ответа от устройства по USB на команду 0x12."}));
  EXPECT_EQ(link->ReplyBuffer()[0], 0xEE);
}

TEST_F(UsbProtocolTest, ReplyMissingInAStreamNamesTheCommand) {
  OpenUsb(test::UsbUnit([](const std::vector<std::uint8_t>&) { return Bytes(63, 0x80); }));
  ASSERT_EQ(link->SendCommand(Block(0x22)), 0);
  ASSERT_EQ(link->WaitReply(), 0);  // the first block; no more come
  EXPECT_EQ(link->WaitReply(), 1);
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"Error! Нет ответа от устройства по USB на команду 0x22."}));
}

TEST_F(UsbProtocolTest, UnpluggedUnitEndsTheNextCommandAtOnce) {
  OpenUsb(test::UsbUnit([](const std::vector<std::uint8_t>&) { return Bytes(63, 0x80); }));
  hid.Unplug();
  ASSERT_TRUE(test::WaitUntil([&] { return host.HasLine("Устройство отключено."); }));
  EXPECT_EQ(host.EnableMenusCalls(), std::vector<bool>{false});
  EXPECT_EQ(link->SendCommand(Block(0x00)), 1);
}

TEST_F(UsbProtocolTest, ModemReportsAreIgnoredOnADirectLink) {
  OpenUsb(nullptr);
  ASSERT_TRUE(hid.Push(ModemStatusReport(0x20)));
  ASSERT_TRUE(hid.Push(ModemPayloadReport(Bytes(32, 1))));
  EXPECT_FALSE(link->State().RadioStatusReceived);
  EXPECT_FALSE(link->State().PayloadReceived);
}

// ---- radio send ----------------------------------------------------------

using RadioSendTest = LinkFixture;

TEST_F(RadioSendTest, FirstAttemptAcknowledged) {
  OpenRadio();
  const CommandBlock block = Block(0x22, 0x10);
  ASSERT_EQ(link->SendCommand(block), 0);

  const std::string payload = "A0:" + Hex(block.data(), 32);
  EXPECT_EQ(DescribeModemReports(hid.Writes()),
            (std::vector<std::string>{"CE0", "20:0E", "27:70", "E1:", "E2:", "PRE", "25:37", payload, "CE1", "CE0",
                                      "STATUS?"}));
  ASSERT_EQ(modem.Delivered.size(), 1u);
  EXPECT_EQ(modem.Delivered[0], std::vector<std::uint8_t>(block.begin(), block.begin() + 32));
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Radio).position, 0);
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Radio).max, 200);
  EXPECT_EQ(host.ChannelCaption(), "55");
  EXPECT_EQ(link->State().RadioChannel, 55u);
  EXPECT_TRUE(host.Lines().empty());
}

// A second attempt repeats the set-up on the other channel in the unit's own
// order: RF_CH comes before STATUS clear and the flushes, unlike the first.
TEST_F(RadioSendTest, SecondAttemptRepeatsTheSetUpOnTheOtherChannel) {
  OpenRadio();
  modem.Statuses = {0x10};  // the first attempt reaches its retry limit
  const CommandBlock block = Block(0x22, 0x10);
  ASSERT_EQ(link->SendCommand(block), 0);

  const std::string payload = "A0:" + Hex(block.data(), 32);
  EXPECT_EQ(DescribeModemReports(hid.Writes()),
            (std::vector<std::string>{"CE0", "20:0E", "27:70", "E1:", "E2:", "PRE", "25:37", payload, "CE1", "CE0",
                                      "STATUS?", "CE0", "25:75", "27:70", "E1:", "E2:", "PRE", payload, "CE1", "CE0",
                                      "STATUS?"}));
  EXPECT_EQ(link->State().RadioChannel, 117u);
}

TEST_F(RadioSendTest, RetryLimitSwitchesChannelAtOnce) {
  struct Case {
    int failures;
    std::uint32_t channel;
  };
  for (const Case& c : {Case{1, 117}, Case{2, 55}, Case{3, 117}, Case{6, 55}}) {
    SCOPED_TRACE(c.failures);
    LinkRig rig;
    rig.OpenRadio();
    rig.modem.Statuses.assign(static_cast<std::size_t>(c.failures), 0x10);

    ASSERT_EQ(rig.link->SendCommand(Block(0x12)), 0);
    EXPECT_EQ(rig.host.ProgressOf(ProgressBarId::Radio).position, c.failures);
    EXPECT_EQ(rig.link->State().RadioChannel, c.channel);
    EXPECT_EQ(rig.modem.StatusRequests, c.failures + 1);  // one per attempt: no pass is waited out
    EXPECT_LT(rig.host.PausedTotal().count(), 10 * (c.failures + 1));
    ASSERT_EQ(rig.modem.Channels.size(), static_cast<std::size_t>(c.failures + 1));
    for (std::size_t k = 1; k < rig.modem.Channels.size(); ++k) {
      EXPECT_EQ(rig.modem.Channels[k], k % 2 == 1 ? 117 : 55);
    }
  }
}

TEST_F(RadioSendTest, StatusWithoutEitherBitIsAskedAgainInTheSameAttempt) {
  OpenRadio();
  modem.Statuses = {0x0E, 0x0E, 0x2E};
  ASSERT_EQ(link->SendCommand(Block(0x12)), 0);
  EXPECT_EQ(modem.StatusRequests, 3);
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Radio).position, 0);
  EXPECT_EQ(modem.Channels, std::vector<std::uint8_t>{55});
}

TEST_F(RadioSendTest, NeverAcknowledgedGivesTheThreeLines) {
  OpenRadio();
  modem.Statuses.assign(200, 0x10);
  EXPECT_EQ(link->SendCommand(Block(0x12)), 1);
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{kNoAckLine, std::string(87, '*'), ""}));
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Radio).position, 200);
  EXPECT_EQ(link->State().RadioChannel, 55u);
  EXPECT_TRUE(modem.Delivered.empty());
}

// Nothing can acknowledge through a closed transport: the send fails with its
// usual lines without waiting out its 200 attempts.
TEST_F(RadioSendTest, ClosedTransportFailsTheSendAtOnce) {
  OpenRadio();
  link->HidLink1().SetActive(false);
  host.ClearLines();
  EXPECT_EQ(link->SendCommand(Block(0x12)), 1);
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{kNoAckLine, std::string(87, '*'), ""}));
  EXPECT_LT(host.PausedTotal().count(), 200) << "less than one attempt's status passes";
}

TEST_F(RadioSendTest, NextCommandStartsOnTheChannelThatWorked) {
  OpenRadio();
  modem.Statuses = {0x10, 0x20};
  ASSERT_EQ(link->SendCommand(Block(0x12)), 0);
  EXPECT_EQ(link->State().RadioChannel, 117u);
  modem.Channels.clear();
  ASSERT_EQ(link->SendCommand(Block(0xFF)), 0);
  EXPECT_EQ(modem.Channels, std::vector<std::uint8_t>{117});
  EXPECT_EQ(host.ChannelCaption(), "117");
}

TEST_F(RadioSendTest, UnplugMidCommandClosesTheLinkAndFailsTheSend) {
  hid.SetDevices({{"/dev/modem", "USBQRT-3         "}});
  hid.SetWriteHandler([this](const Report& written) {
    if (written[1] == 2) hid.Unplug();
    return test::FakeResponse{};
  });
  Open();
  link->State().RadioMode = true;
  EXPECT_EQ(link->SendCommand(Block(0x22)), 1);
  ASSERT_TRUE(test::WaitUntil([&] { return host.HasLine("Устройство отключено."); }));
  EXPECT_TRUE(host.HasLine(kNoAckLine));
  EXPECT_EQ(host.EnableMenusCalls(), std::vector<bool>{false});
  EXPECT_FALSE(link->HidLink1().Active());
}

// A modem gone mid-send ends the attempts once the transport has closed, not
// after all 200 of them; a reply wait on a closed transport does not wait.
TEST_F(RadioSendTest, ModemGoneEndsTheAttemptsAtOnce) {
  host.SetRealPauses(true);  // the reader closes the link on its own time
  hid.SetDevices({{"/dev/modem", "USBQRT-3         "}});
  hid.SetWriteHandler([this](const Report& written) {
    if (written[1] == 2) hid.Unplug();
    return test::FakeResponse{};
  });
  Open();
  link->State().RadioMode = true;
  EXPECT_EQ(link->SendCommand(Block(0xFF)), 1);
  EXPECT_FALSE(link->HidLink1().Active());
  EXPECT_LT(host.ProgressOf(ProgressBarId::Radio).position, 5) << "attempts made";
  EXPECT_TRUE(host.HasLine(kNoAckLine));

  const std::chrono::milliseconds pausedBefore = host.PausedTotal();
  EXPECT_EQ(link->WaitReply(), 1);
  EXPECT_EQ(host.PausedTotal(), pausedBefore);
}

// ---- radio reply ---------------------------------------------------------

using RadioReplyTest = LinkFixture;

TEST_F(RadioReplyTest, PayloadBecomesTheReply) {
  OpenRadio();
  modem.Unit = [](const std::vector<std::uint8_t>&) { return Bytes(32, 0xA2); };
  link->ReplyBuffer().fill(0xEE);
  ASSERT_EQ(link->SendCommand(Block(0x22)), 0);
  hid.ClearWrites();
  ASSERT_EQ(link->WaitReply(), 0);

  const ReplyBufferType& reply = link->ReplyBuffer();
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.begin() + 32), Bytes(32, 0xA2));
  EXPECT_EQ(reply[32], 0xEE);  // a radio reply writes only its 32 bytes
  EXPECT_EQ(DescribeModemReports(hid.Writes()), (std::vector<std::string>{"20:0F", "CE1", "POLL", "CE0"}));
}

TEST_F(RadioReplyTest, NoPayloadWithinThePollsIsNoReply) {
  OpenRadio();
  EXPECT_EQ(link->WaitReply(), 1);
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"Error! Нет ответа от QVX."});
  EXPECT_EQ(modem.ReceivePolls, 201);
  EXPECT_EQ(host.PausedTotal().count(), 2000);
  EXPECT_EQ(test::DescribeModemReport(hid.Writes().back()), "CE0");
}

TEST_F(RadioReplyTest, FirstOfTwoPayloadsIsKept) {
  hid.SetDevices({{"/dev/modem", "USBQRT-3         "}});
  hid.SetWriteHandler([](const Report& written) {
    test::FakeResponse response;
    if (written[1] == 5) response.streamed = {ModemPayloadReport(Bytes(32, 1)), ModemPayloadReport(Bytes(32, 100))};
    return response;
  });
  Open();
  link->State().RadioMode = true;
  ASSERT_EQ(link->WaitReply(), 0);
  EXPECT_EQ(link->ReplyBuffer()[0], 1);
  EXPECT_EQ(link->ReplyBuffer()[31], 32);
}

TEST_F(RadioReplyTest, ReportsOfAnotherShapeChangeNothing) {
  OpenRadio();
  link->ReplyBuffer().fill(0xEE);
  Report status = ModemStatusReport(0x20);
  Report payload = ModemPayloadReport(Bytes(32, 1));
  Report wrongFirst = status;
  wrongFirst[0] = 1;
  Report wrongSecond = payload;
  wrongSecond[1] = 3;
  Report wrongKind = payload;
  wrongKind[2] = 0x60;
  for (const Report& report : {wrongFirst, wrongSecond, wrongKind, Report{7, 2, 0x07}, Report{7, 2}}) {
    ASSERT_TRUE(hid.Push(report));
  }
  EXPECT_FALSE(link->State().RadioStatusReceived);
  EXPECT_EQ(link->State().RadioStatus, 0);
  EXPECT_FALSE(link->State().PayloadReceived);
  EXPECT_EQ(link->ReplyBuffer()[0], 0xEE);
}

// ---- monitoring line -----------------------------------------------------

class MonitoringLineTest : public LinkFixture {
 protected:
  void SetUp() override {
    OpenRadio();
    link->State().RadioMode = false;
    link->State().MonitoringMode = true;
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 4;
    local.tm_mday = 17;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    local.tm_isdst = -1;
    host.SetNow(std::chrono::system_clock::from_time_t(std::mktime(&local)));
  }

  // A service message: serial 0x00ABCDEF, text flag, message bytes.
  static Report Message(std::uint8_t lengthByte, std::uint8_t textFlag, const std::string& message) {
    std::vector<std::uint8_t> payload(32, '#');
    const std::uint8_t head[] = {0xEF, 0xCD, 0xAB, 0x00, textFlag};
    std::copy(std::begin(head), std::end(head), payload.begin());
    std::copy(message.begin(), message.end(), payload.begin() + 5);
    return ModemPayloadReport(payload, lengthByte);
  }
};

TEST_F(MonitoringLineTest, LineHoldsTimeSerialAndAsManyBytesAsTheLengthSays) {
  struct Case {
    Report report;
    std::string line;
  };
  const std::string head = "09:05:03 SN=00abcdef ";
  const Report full = Message(32, 1, "HELLO");
  const Report cutShort(full.begin(), full.begin() + 13);
  const std::vector<Case> cases = {
      {Message(5, 1, "HELLO"), head},
      {Message(3, 1, "HELLO"), head},
      {Message(10, 1, "HELLO"), head + "HELLO"},
      {Message(7, 0, "\x01\xFE"), head + "01fe"},
      {Message(32, 1, "HELLO"), head + "HELLO" + std::string(22, '#')},
      {Message(200, 1, "HELLO"), head + "HELLO" + std::string(22, '#')},  // never past the payload
      {cutShort, head + "HEL"},  // the report ends before the length says
      {Message(9, 1, "\xCF\xF3\xF1\xEA"), head + "Пуск"},
  };
  for (const Case& c : cases) {
    host.ClearLines();
    ASSERT_TRUE(hid.Push(c.report));
    EXPECT_EQ(host.Lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(MonitoringLineTest, FirstPayloadIsAlsoStoredAsReply) {
  ASSERT_TRUE(hid.Push(Message(10, 1, "HELLO")));
  EXPECT_TRUE(link->State().PayloadReceived);
  EXPECT_EQ(link->ReplyBuffer()[0], 0xEF);
}

}  // namespace
}  // namespace t4700
