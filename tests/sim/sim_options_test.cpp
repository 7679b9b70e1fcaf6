// Knob parsing, and the unit's memory kept in a state folder between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "sim/sim_backend.h"
#include "sim/sim_images.h"
#include "sim_test_util.h"

namespace t4700::sim {
namespace {

namespace fs = std::filesystem;

TEST(SimKnobs, ParsesValuesAndRefusesBadOnes) {
  std::string error;
  auto o = ParseSimOptions(" boot, seed=42 ,loss=0.3,loss-55=1,lost-ack=.25,pace-ms=1,unplug-after=9,"
                           "silent-after=4,serial=0xABCD,unit-channel=117,radio-only", &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->bootMode);
  EXPECT_FALSE(o->unitOnUsb);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_DOUBLE_EQ(o->faults.loss, 0.3);
  EXPECT_DOUBLE_EQ(o->faults.LossOn(55), 1.0);
  EXPECT_DOUBLE_EQ(o->faults.LossOn(117), 0.3);
  EXPECT_DOUBLE_EQ(o->faults.lostAck, 0.25);
  EXPECT_EQ(o->faults.paceMs, 1u);
  EXPECT_EQ(o->faults.unplugAfterReports, 9u);
  EXPECT_EQ(o->faults.silentAfterBlocks, 4);
  EXPECT_EQ(o->serial, 0xABCDu);
  EXPECT_EQ(o->unitChannel, 117u);
  ASSERT_TRUE(ParseSimOptions("", &error));

  for (const char* bad : {"bogus", "loss=1.5", "loss=-1", "loss", "boot=1", "seed=x", "pace-ms=", "loss-300=0.1",
                          "unit-channel=200", "loss-55"}) {
    error.clear();
    EXPECT_FALSE(ParseSimOptions(bad, &error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

TEST(SimKnobs, HelpNamesEveryKnob) {
  const std::string help = SimOptionsHelp();
  for (const char* knob : {"no-unit", "no-modem", "boot", "two-units", "radio-only", "seed=N", "loss=P", "loss-CH=P",
                           "lost-ack=P", "silent", "silent-after=N", "stale-after=N", "dup-blocks", "reorder", "block-skip", "overlong",
                           "wrong-reply", "bad-crc", "unplug-after=N", "pace-ms=N", "voice-check-never-ends"}) {
    EXPECT_NE(help.find("  " + std::string(knob)), std::string::npos) << knob;
  }
}

struct StateFolder : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("t4700-sim-state-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(StateFolder, MemoryOutlivesTheBackend) {
  const Bytes image = SimFirmwareImage("03.01.00", 512);
  {
    auto backend = MakeSimBackend(Options("no-modem"), dir.string());
    UsbUnit unit(*backend);
    Bytes table2(64, 0x33);
    Reply block{};
    block[0] = 0x04;
    WriteU32Le(&block[1], 64);
    WriteU32Le(&block[5], Crc32Of(table2));
    ASSERT_TRUE(unit.SendBlock(block));
    ASSERT_EQ(unit.Fetch().value_or(Reply{})[1], 0);
    for (std::uint32_t n = 1; n <= 3; ++n) {
      block = Reply{};
      WriteU32Le(&block[1], n);
      block[5] = n == 3 ? 16 : 24;
      std::fill_n(block.begin() + 6, block[5], 0x33);
      ASSERT_TRUE(unit.SendBlock(block));
    }
    block[0] = 0x10;
    ASSERT_TRUE(unit.SendBlock(block));
    ASSERT_EQ(unit.Fetch().value_or(Reply{})[1], 0);
    unit.Command({0x17, 0x14, 0x05});
    ASSERT_TRUE(unit.Send({0x74}));  // the next run finds the unit in its loader
    EXPECT_EQ(backend->World().StateError(), "");
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  {
    auto backend = MakeSimBackend(Options("no-modem"), dir.string());
    UnitMemory memory = backend->World().Memory();
    EXPECT_EQ(memory.tprog2, Bytes(64, 0x33));
    EXPECT_EQ(memory.tprog, FactoryTProg());
    EXPECT_EQ(memory.calibration, 1300);
    EXPECT_TRUE(backend->World().UnitBootMode());
    ASSERT_EQ(backend->Enumerate().at(0).product, "T-4700_boot");

    memory.flash.image = image;
    memory.flash.storedCrc = Crc32Of(image);
    memory.bootMode = false;
    backend->World().SetMemory(memory);
  }
  auto backend = MakeSimBackend(Options("no-modem"), dir.string());
  EXPECT_EQ(backend->World().UnitVersion(), "03.01.00");
  EXPECT_EQ(backend->Enumerate().at(0).product, "T-4700_CFG");
}

TEST_F(StateFolder, DamagedFilesFallBackToTheFactory) {
  fs::create_directories(dir);
  std::ofstream(dir / "tprog.bin", std::ios::binary) << "short";
  std::ofstream(dir / "unit.txt") << "mode=config\ncalibration=99999999\nflash_programmed=0\n";
  auto backend = MakeSimBackend(Options("no-modem"), dir.string());
  UnitMemory memory = backend->World().Memory();
  EXPECT_EQ(memory.tprog, FactoryTProg());
  EXPECT_EQ(memory.calibration, 1200);
  EXPECT_TRUE(backend->World().UnitBootMode());  // no complete firmware to run
}

}  // namespace
}  // namespace t4700::sim
