// Restarts of the unit: reset, go to boot, firmware upload, voice store;
// unplugging, and the reader thread's view of it all.
#include <gtest/gtest.h>

#include <thread>

#include "sim/sim_backend.h"
#include "sim/sim_images.h"
#include "sim_test_util.h"

namespace t4700::sim {
namespace {

using namespace std::chrono_literals;

struct RestartFixture : ::testing::Test {
  void Make(const std::string& knobs = "no-modem") {
    SimOptions options = Options(knobs);
    options.manualClock = true;
    backend = MakeSimBackend(options);
  }
  SimWorld& World() { return backend->World(); }
  std::vector<std::string> Products() {
    std::vector<std::string> products;
    for (const auto& d : backend->Enumerate()) products.push_back(d.product);
    return products;
  }
  // Sends blocks of up to `size` bytes numbered from 1, then the end request; the 0x90 status.
  int Upload(UsbUnit& unit, const Bytes& data, std::size_t size = 56) {
    Reply block{};
    std::uint32_t number = 0;
    for (std::size_t offset = 0; offset < data.size(); offset += size) {
      const std::size_t n = std::min(size, data.size() - offset);
      block = Reply{};
      WriteU32Le(&block[1], ++number);
      block[5] = static_cast<std::uint8_t>(n);
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), n, block.begin() + 6);
      EXPECT_TRUE(unit.SendBlock(block));
    }
    block[0] = 0x10;
    EXPECT_TRUE(unit.SendBlock(block));
    auto result = unit.Fetch();
    return result && (*result)[0] == 0x90 ? (*result)[1] : -1;
  }
  Reply StartFirmware(UsbUnit& unit, const LoaderWords& w, const char* name = "T-4700          ") {
    Reply start{};
    start[0] = 0x01;
    WriteU32Le(&start[1], w.word44);
    WriteU32Le(&start[5], w.word40);
    WriteU32Le(&start[9], w.word32);
    WriteU32Le(&start[13], w.word36);
    std::memcpy(&start[17], name, 12);
    EXPECT_TRUE(unit.SendBlock(start));
    return unit.Fetch().value_or(Reply{});
  }

  std::unique_ptr<SimBackend> backend;
};

TEST_F(RestartFixture, ResetDisappearsAndComesBack) {
  Make();
  UsbUnit unit(*backend);
  ASSERT_TRUE(unit.Send({0x77}));
  EXPECT_TRUE(Products().empty());
  std::uint8_t report[64];
  std::size_t received = 0;
  EXPECT_EQ(unit.Device().Read(report, sizeof report, &received), ReadStatus::Failed);
  EXPECT_FALSE(unit.Send({0x12}));

  World().AdvanceTime(299ms);
  EXPECT_TRUE(Products().empty());
  World().AdvanceTime(1ms);
  EXPECT_EQ(Products(), std::vector<std::string>{"T-4700_CFG"});
  EXPECT_FALSE(unit.Send({0x12}));  // the old handle stays dead
  UsbUnit again(*backend);
  EXPECT_EQ(again.Command({0x12})[0], 0x92);
}

TEST_F(RestartFixture, GoToBootThenConfigCommandsAreRefused) {
  for (std::uint8_t code : {std::uint8_t{0x74}, std::uint8_t{0x75}}) {
    Make();
    UsbUnit unit(*backend);
    ASSERT_TRUE(unit.Send({code}));
    World().AdvanceTime(300ms);
    EXPECT_EQ(Products(), std::vector<std::string>{"T-4700_boot"});
    UsbUnit boot(*backend, "T-4700_boot");
    Reply info = boot.Command({0x12});
    EXPECT_EQ(info[29], 1);
    EXPECT_EQ(boot.Command({0x22})[0], 0xF0);
    EXPECT_EQ(boot.Command({0x76})[0], 0xF0);
    EXPECT_EQ(boot.Command({0x11})[0], 0x91);
  }
}

TEST_F(RestartFixture, TwoUnitsBootListedFirst) {
  Make("two-units,no-modem");
  EXPECT_EQ(Products(), (std::vector<std::string>{"T-4700_boot", "T-4700_CFG"}));
  UsbUnit boot(*backend, "T-4700_boot");
  EXPECT_EQ(boot.Command({0x12})[29], 1);
  UsbUnit config(*backend, "T-4700_CFG");
  EXPECT_EQ(config.Command({0x12})[29], 0);
}

TEST_F(RestartFixture, FirmwareUploadFlashCheckAndNewVersion) {
  // After a good flash check the loader starts the new firmware by itself; a
  // reset sent before that has the same outcome.
  for (bool sendReset : {false, true}) {
    SCOPED_TRACE(sendReset ? "reset" : "loader starts the firmware");
    Make("boot,no-modem");
    UsbUnit unit(*backend, "T-4700_boot");
    const Bytes image = SimFirmwareImage("02.00.07", 1000);
    const LoaderWords words = LoaderWordsFor(image);

    Reply ready = StartFirmware(unit, words);
    EXPECT_EQ(ready[0], 0x81);
    EXPECT_EQ(ready[1], 0);
    EXPECT_EQ(Upload(unit, image), 0);

    Reply check = unit.Command({0x11});
    EXPECT_EQ(check[0], 0x91);
    EXPECT_EQ(check[1], 0);
    EXPECT_EQ(ReadU32Le(&check[2]), image.size());
    EXPECT_EQ(ReadU32Le(&check[6]), Crc32Of(image));
    EXPECT_EQ(ReadU32Le(&check[10]), Crc32Of(image));

    if (sendReset) {
      ASSERT_TRUE(unit.Send({0x77}));
    } else {
      EXPECT_EQ(Products(), std::vector<std::string>{"T-4700_boot"});
      World().AdvanceTime(200ms);
      EXPECT_TRUE(Products().empty());
    }
    World().AdvanceTime(300ms);
    EXPECT_EQ(World().Counters().restarts, 1u);
    UsbUnit config(*backend);
    Reply info = config.Command({0x12});
    EXPECT_EQ(info[29], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info[13]), 8), "02.00.07");
  }
}

TEST_F(RestartFixture, FirmwareUploadFailures) {
  Make("boot,no-modem");
  UsbUnit unit(*backend, "T-4700_boot");
  const Bytes image = SimFirmwareImage("02.00.07", 1000);
  LoaderWords words = LoaderWordsFor(image);

  EXPECT_EQ(StartFirmware(unit, words, "T-5000      ")[1], 3);  // another device
  LoaderWords huge = words;
  huge.word32 = kFlashCapacity + 8;
  EXPECT_EQ(StartFirmware(unit, huge)[1], 1);
  LoaderWords odd = words;
  odd.word32 = 1001;
  EXPECT_EQ(StartFirmware(unit, odd)[1], 2);

  // Missing data: the flash stays erased and the unit stays in its loader.
  ASSERT_EQ(StartFirmware(unit, words)[1], 0);
  EXPECT_EQ(Upload(unit, Bytes(image.begin(), image.end() - 56)), 1);
  EXPECT_EQ(unit.Command({0x11})[1], 1);
  ASSERT_TRUE(unit.Send({0x77}));
  World().AdvanceTime(300ms);
  EXPECT_EQ(Products(), std::vector<std::string>{"T-4700_boot"});

  // Extra data is refused as well.
  UsbUnit again(*backend, "T-4700_boot");
  ASSERT_EQ(StartFirmware(again, words)[1], 0);
  Bytes longer = image;
  longer.resize(image.size() + 8, 0);
  EXPECT_NE(Upload(again, longer), 0);

  // A complete image whose CRC is not the announced one fails the flash check.
  words.word36 ^= 1;
  ASSERT_EQ(StartFirmware(again, words)[1], 0);
  EXPECT_EQ(Upload(again, image), 0);
  EXPECT_EQ(again.Command({0x11})[1], 1);
}

TEST_F(RestartFixture, VoiceStoreAndCheck) {
  Make("no-modem,voice-check-polls=2");
  UsbUnit unit(*backend);
  const Bytes voice = SimVoiceFile("EN_v3.0", 300);
  Reply start{};
  start[0] = 0x03;
  WriteU32Le(&start[1], static_cast<std::uint32_t>(voice.size()));
  ASSERT_TRUE(unit.SendBlock(start));
  Reply ready = unit.Fetch().value_or(Reply{});
  EXPECT_EQ(ready[0], 0x83);
  EXPECT_EQ(ready[1], 0);
  EXPECT_EQ(Upload(unit, voice), 0);
  EXPECT_EQ(World().Memory().voice, voice);

  ASSERT_TRUE(unit.Send({0x13}));
  EXPECT_FALSE(unit.Fetch());  // the check start has no reply
  EXPECT_EQ(unit.Command({0x14})[1], 1);
  EXPECT_EQ(unit.Command({0x14})[1], 1);
  Reply verdict = unit.Command({0x14});
  EXPECT_EQ(verdict[0], 0x94);
  EXPECT_EQ(verdict[1], 0);
  EXPECT_EQ(ReadU32Le(&verdict[2]), voice.size() - 4);
  EXPECT_EQ(ReadU32Le(&verdict[6]), ReadU32Le(&voice[voice.size() - 4]));
  EXPECT_EQ(ReadU32Le(&verdict[10]), ReadU32Le(&voice[voice.size() - 4]));

  Reply info = unit.Command({0x15});
  EXPECT_EQ(info[0], 0x95);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info[1])), "EN_v3.0");
  EXPECT_EQ(ReadU32Le(&info[11]), voice.size() - 4);
  EXPECT_EQ(ReadU32Le(&info[15]), ReadU32Le(&voice[voice.size() - 4]));
  EXPECT_EQ(ReadU32Le(&info[19]), kVoiceFlashId);
}

TEST_F(RestartFixture, VoiceCheckFindsADamagedImageOrNeverEnds) {
  Make("no-modem,voice-check-polls=0");
  UnitMemory memory = World().Memory();
  memory.voice[100] ^= 0xFF;
  World().SetMemory(memory);
  UsbUnit unit(*backend);
  ASSERT_TRUE(unit.Send({0x13}));
  EXPECT_EQ(unit.Command({0x14})[1], 2);

  FaultKnobs faults = World().Faults();
  faults.voiceCheckNeverEnds = true;
  World().SetFaults(faults);
  ASSERT_TRUE(unit.Send({0x13}));
  for (int poll = 0; poll < 20; ++poll) ASSERT_EQ(unit.Command({0x14})[1], 1);
}

TEST_F(RestartFixture, UnplugAfterReportsAndReplug) {
  Make("no-modem,unplug-after=3");
  UsbUnit unit(*backend);
  EXPECT_EQ(unit.Command({0x12})[0], 0x92);  // reports 1 and 2
  EXPECT_TRUE(unit.Send({0x12}));            // report 3, then the cable is out
  EXPECT_FALSE(unit.Fetch());
  EXPECT_TRUE(Products().empty());

  FaultKnobs faults = World().Faults();
  faults.unplugAfterReports = 0;
  World().SetFaults(faults);
  World().Replug();
  UsbUnit again(*backend);
  EXPECT_EQ(again.Command({0x12})[0], 0x92);
}

TEST(SimThreads, ReaderWakesOnCancelAndOnUnplug) {
  auto backend = MakeSimBackend(Options("no-unit"));
  std::string error;
  auto modem = backend->Open(PathOf(*backend, "USBQRT-3         "), &error);
  ASSERT_TRUE(modem);
  ReadStatus status = ReadStatus::Report;
  std::thread reader([&] {
    std::uint8_t report[64];
    std::size_t received;
    status = modem->Read(report, sizeof report, &received);
  });
  modem->CancelRead();
  reader.join();
  EXPECT_EQ(status, ReadStatus::Cancelled);

  // A status report reaches a reader on another thread; unplugging ends the next read.
  auto again = backend->Open(PathOf(*backend, "USBQRT-3         "), &error);
  FaultKnobs faults = backend->World().Faults();
  faults.unplugAfterReports = 2;
  backend->World().SetFaults(faults);
  std::vector<ReadStatus> results;
  std::thread second([&] {
    std::uint8_t report[64];
    std::size_t received;
    for (int i = 0; i < 2; ++i) results.push_back(again->Read(report, sizeof report, &received));
  });
  std::uint8_t request[64] = {1, 2, 7, 1};
  ASSERT_TRUE(again->Write(request, sizeof request));  // report 1; its answer is report 2
  second.join();
  EXPECT_EQ(results, (std::vector<ReadStatus>{ReadStatus::Report, ReadStatus::Failed}));
}

}  // namespace
}  // namespace t4700::sim
