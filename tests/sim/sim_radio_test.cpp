// The virtual modem's transceiver model and the air between it and the unit.
#include <gtest/gtest.h>

#include "sim/sim_backend.h"
#include "sim_test_util.h"

namespace t4700::sim {
namespace {

struct RadioFixture : ::testing::Test {
  void Make(const std::string& knobs = "") {
    SimOptions options = Options(knobs);
    options.manualClock = true;
    backend = MakeSimBackend(options);
    modem = std::make_unique<ModemDriver>(*backend, backend->World());
  }
  SimWorld& World() { return backend->World(); }

  std::unique_ptr<SimBackend> backend;
  std::unique_ptr<ModemDriver> modem;
};

TEST_F(RadioFixture, PairingByHand) {
  Make();
  modem->Setup();
  ModemSnapshot s = World().Modem();
  EXPECT_EQ(s.config, 0x0E);
  EXPECT_EQ(s.setupRetr, 0x5F);
  EXPECT_EQ(s.rfSetup, 0x26);
  EXPECT_EQ(s.setupAw, 0x03);
  EXPECT_EQ(s.dynpd, 0x01);
  EXPECT_EQ(s.feature, 0x04);
  EXPECT_EQ(s.rxAddrP0, (RadioAddress{0x71, 0x72, 0x73, 0x74, 0x75}));

  Reply pair{};
  pair[0] = 0x20;
  const std::uint8_t status = modem->Transmit(55, pair);
  EXPECT_EQ(status & 0x30, 0x20);
  EXPECT_EQ(World().AirPending(), 1u);  // the reply waits until the modem listens

  auto reply = modem->Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[0], 0xA0);
  const RadioAddress own = World().UnitAddress();
  EXPECT_TRUE(std::equal(own.begin(), own.end(), reply->begin() + 1));
  EXPECT_TRUE(World().UnitPaired());

  // From now on the unit answers on its own address only.
  // The pairing address still takes a new connect; anything else sent there is ignored.
  EXPECT_TRUE(modem->Send(55, {0x12}));
  EXPECT_EQ(World().AirPending(), 0u);
  modem->SetAddress(own);
  ASSERT_TRUE(modem->Send(117, {0x12}));
  reply = modem->Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[0], 0x92);
  EXPECT_EQ(World().Commands().back().link, UnitLink::Radio);
}

TEST_F(RadioFixture, StatusShowsMaxRetriesWhenNobodyAcknowledges) {
  struct Case {
    const char* knobs;
    std::uint8_t channel;
    bool acknowledged;
  } cases[] = {
      {"", 55, true},          {"", 117, true},
      {"", 60, false},         // the unit listens on 55 and 117 only
      {"unit-channel=117", 55, false}, {"unit-channel=117", 117, true},
      {"no-unit", 55, false},  {"loss-55=1", 55, false}, {"loss-55=1", 117, true},
      {"silent", 55, true},    // the firmware is silent, its transceiver is not
  };
  for (const Case& c : cases) {
    Make(c.knobs);
    modem->Setup();
    Reply pair{};
    pair[0] = 0x20;
    const std::uint8_t status = modem->Transmit(c.channel, pair);
    EXPECT_EQ(status & 0x30, c.acknowledged ? 0x20 : 0x10) << c.knobs << " ch " << int(c.channel);
  }
}

TEST_F(RadioFixture, MaxRtBlocksFurtherSendsUntilCleared) {
  Make("unit-channel=117");
  modem->Setup();
  Reply pair{};
  pair[0] = 0x20;
  EXPECT_EQ(modem->Transmit(55, pair) & 0x10, 0x10);
  EXPECT_EQ(World().Modem().txFifo, 1u);  // the payload stays until flushed
  // Without clearing STATUS a pulse sends nothing.
  modem->WriteRegister(0x05, 117);
  modem->ChipEnable(true);
  modem->ChipEnable(false);
  EXPECT_EQ(modem->Status() & 0x30, 0x10);
  EXPECT_EQ(modem->Transmit(117, pair) & 0x30, 0x20);
}

TEST_F(RadioFixture, LostAcknowledgementStillDeliversTheCommand) {
  Make("lost-ack=1");
  modem->Setup();
  EXPECT_FALSE(modem->Send(55, {0x20}));
  EXPECT_EQ(World().Counters().acksLost, 1u);
  EXPECT_TRUE(World().UnitPaired());
}

TEST_F(RadioFixture, ReceivePollWithEmptyFifoAnswersNothing) {
  Make();
  modem->Setup();
  modem->WriteRegister(0x00, 0x0F);
  modem->ChipEnable(true);
  EXPECT_FALSE(modem->Poll());
  modem->Op(6);  // the no-op kind
  EXPECT_EQ(World().InputQueued(), 0u);
}

TEST_F(RadioFixture, ReplyOnAnotherChannelWaitsForTheModem) {
  Make();
  modem->Pair();
  ASSERT_TRUE(modem->Send(117, {0x12}));
  modem->WriteRegister(0x05, 55);  // listening on the wrong channel
  EXPECT_FALSE(modem->Receive());
  EXPECT_EQ(World().AirPending(), 1u);
  modem->WriteRegister(0x05, 117);
  auto reply = modem->Receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[0], 0x92);
}

TEST_F(RadioFixture, LeaveReturnsTheUnitToThePairingAddress) {
  Make();
  modem->Pair();
  ASSERT_TRUE(modem->Send(55, {0x7F}));
  EXPECT_FALSE(World().UnitPaired());
  EXPECT_FALSE(modem->Send(55, {0x12}));  // its own address is no longer heard
  modem->Pair();                          // a new connect works
  EXPECT_TRUE(World().UnitPaired());
}

TEST_F(RadioFixture, MonitoringDeliversServiceMessagesOnTheMonitorAddress) {
  Make();
  modem->Setup();
  modem->WriteRegister(0x00, 0x0F);
  modem->WriteRegister(0x05, 5);
  modem->SetAddress({0x13, 0x66, 0x64, 0xB5, 0x88});
  modem->ChipEnable(true);
  EXPECT_FALSE(modem->Poll());

  int texts = 0, hexes = 0;
  for (int tick = 0; tick < 6; ++tick) {
    World().AdvanceTime(std::chrono::milliseconds(300));
    auto payload = modem->Poll();
    ASSERT_TRUE(payload) << tick;
    ASSERT_GE(payload->size(), 6u);
    EXPECT_NE(ReadU32Le(payload->data()), 0u);  // the sender's serial number
    ((*payload)[4] == 1 ? texts : hexes) += 1;
  }
  EXPECT_GT(texts, 0);
  EXPECT_GT(hexes, 0);

  modem->WriteRegister(0x05, 6);  // another channel: nothing heard
  World().AdvanceTime(std::chrono::milliseconds(900));
  EXPECT_FALSE(modem->Poll());
}

TEST_F(RadioFixture, RandomLossIsRepeatableBySeed) {
  auto run = [&](const std::string& knobs) {
    Make(knobs);
    modem->Setup();
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += modem->Send(i % 2 ? 117 : 55, {0x20}) ? '1' : '0';
    return pattern;
  };
  const std::string a = run("seed=7,loss=0.5,lost-ack=0.2");
  EXPECT_EQ(a, run("seed=7,loss=0.5,lost-ack=0.2"));
  EXPECT_NE(a, run("seed=8,loss=0.5,lost-ack=0.2"));
  EXPECT_NE(a.find('0'), std::string::npos);
  EXPECT_NE(a.find('1'), std::string::npos);
  const std::string lossy55 = run("seed=3,loss-55=1");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(lossy55[i], i % 2 ? '1' : '0') << i;
}

}  // namespace
}  // namespace t4700::sim
