// Go to boot, firmware and voice uploads and the unit's voice check, against
// a scripted unit on USB or behind a scripted radio modem.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ops/operations.h"
#include "support/fake_backend.h"
#include "support/firmware_fixtures.h"
#include "support/scripted_unit.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::GetLe32;
using test::ReplyBytes;
using test::StatusReply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::array<std::uint32_t, 4> kLoaderWords{0x11111111, 0x22222222, 0x33333333, 0x44444444};

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

ReplyBytes CheckReply(std::uint8_t code, std::uint8_t status, std::uint32_t length, std::uint32_t crc) {
  ReplyBytes reply = StatusReply(code, status);
  for (int i = 0; i < 4; ++i) {
    reply[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    reply[6 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    reply[10 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return reply;
}

struct SentBlock {
  std::uint32_t number;
  std::size_t count;
  bool operator==(const SentBlock&) const = default;
};

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTempDir("t4700_upload_");
  }
  void TearDown() override {
    session.reset();
    fs::remove_all(dir);
  }

  void Open(bool overRadio) {
    radio = overRadio;
    if (radio) {
      hid.SetDevices({{"modem", "USBQRT-3         "}});
      modem.Unit = [this](const std::vector<std::uint8_t>& payload) {
        CommandBlock command{};
        std::copy(payload.begin(), payload.end(), command.begin());
        return Respond(command).value_or(ReplyBytes{});
      };
      hid.SetWriteHandler(modem.Handler());
      session = std::make_unique<Session>(host, hid.MakeBackend());
      THidLink& link = session->link.HidLink1();
      link.RefreshDeviceList();
      link.SetDeviceIndex(0);
      link.SetActive(true);
      session->link.State().RadioMode = true;
      session->link.State().RadioConnected = true;
    } else {
      unit.SetResponder([this](const CommandBlock& command) {
        std::optional<ReplyBytes> reply = Respond(command);
        return reply ? std::vector<ReplyBytes>{*reply} : std::vector<ReplyBytes>{};
      });
      session = std::make_unique<Session>(host, unit.MakeBackend());
      test::OpenUsbLink(*session);
    }
  }

  // The unit's answers; onCommand lets a test act when a command arrives.
  std::optional<ReplyBytes> Respond(const CommandBlock& command) {
    if (onCommand) onCommand(command);
    switch (command[0]) {
      case 0x01:
        return StatusReply(startCode, startStatus);
      case 0x03:
        return StatusReply(0x83, startStatus);
      case 0x10:
        return StatusReply(0x90, verdictStatus);
      case 0x11:
        return CheckReply(0x91, flashStatus, 0x1F000, 0x1234);
      case 0x14: {
        std::uint8_t status = 0;
        if (!pollStatuses.empty()) {
          status = pollStatuses.front();
          if (!pollForever) pollStatuses.pop_front();
        }
        return CheckReply(pollCode, status, 130, 0xABCDEF01);
      }
      case 0x15: {
        ReplyBytes reply = StatusReply(0x95, 'V');
        const char name[] = "VOICE1";
        std::copy(name, name + 6, reply.begin() + 1);
        reply[11] = 130;
        reply[15] = 0x01;
        reply[19] = 0xEF;
        return reply;
      }
      default:
        return std::nullopt;
    }
  }

  std::vector<CommandBlock> Commands() const {
    if (!radio) return unit.Commands();
    std::vector<CommandBlock> commands;
    for (const auto& payload : modem.Delivered) {
      CommandBlock command{};
      std::copy(payload.begin(), payload.end(), command.begin());
      commands.push_back(command);
    }
    return commands;
  }
  std::vector<std::uint8_t> Codes() const {
    std::vector<std::uint8_t> codes;
    for (const CommandBlock& command : Commands()) codes.push_back(command[0]);
    return codes;
  }
  std::vector<SentBlock> Blocks(Bytes* data = nullptr) const {
    std::vector<SentBlock> blocks;
    for (const CommandBlock& command : Commands()) {
      if (command[0] != 0x00) continue;
      blocks.push_back({GetLe32(&command[1]), command[5]});
      if (data) data->insert(data->end(), command.begin() + 6, command.begin() + 6 + command[5]);
    }
    return blocks;
  }

  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string Package(const Bytes& image) {
    return WriteFile("fw.pld", test::MakePldPackage("2.04.17 ", "T-4700 main     ", kLoaderWords, image));
  }

  test::TestHost host;
  test::ScriptedUnit unit;
  test::FakeHid hid;
  test::FakeModem modem;
  std::unique_ptr<Session> session;
  bool radio = false;
  fs::path dir;

  std::function<void(const CommandBlock&)> onCommand;
  std::uint8_t startCode = 0x81;
  std::uint8_t startStatus = 0;
  std::uint8_t verdictStatus = 0;
  std::uint8_t flashStatus = 0;
  std::uint8_t pollCode = 0x94;
  std::deque<std::uint8_t> pollStatuses;
  bool pollForever = false;
};

struct BlockCase {
  const char* name;
  bool radio;
  std::size_t imageSize;
  std::vector<SentBlock> blocks;
};

class FirmwareBlocksTest : public UploadTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(FirmwareBlocksTest, ImageGoesOutInNumberedBlocks) {
  const BlockCase& c = GetParam();
  Open(c.radio);
  const Bytes image = test::PatternBytes(c.imageSize, 7);
  EXPECT_TRUE(UploadFirmware(*session, Package(image)).ok()) << host.Transcript();
  Bytes sent;
  EXPECT_EQ(Blocks(&sent), c.blocks);
  EXPECT_EQ(sent, image);
  std::vector<std::uint8_t> expectedCodes{0x01};
  expectedCodes.insert(expectedCodes.end(), c.blocks.size(), 0x00);
  expectedCodes.insert(expectedCodes.end(), {0x10, 0x11});
  EXPECT_EQ(Codes(), expectedCodes);
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareBlocksTest,
                         ::testing::Values(BlockCase{"Usb112", false, 112, {{1, 56}, {2, 56}}},
                                           BlockCase{"Usb120", false, 120, {{1, 56}, {2, 56}, {3, 8}}},
                                           BlockCase{"Radio56", true, 56, {{1, 24}, {2, 24}, {3, 8}}}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(UploadTest, TenThousandByteImageSetsProgressAndSends179Blocks) {
  Open(false);
  EXPECT_TRUE(UploadFirmware(*session, Package(test::PatternBytes(10000))).ok());
  const std::vector<SentBlock> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 179u);
  EXPECT_EQ(blocks.back(), (SentBlock{179, 32}));
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).max, 178);
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).min, 1);
}

TEST_F(UploadTest, StartCommandCarriesLoaderWordsThenDeviceName) {
  Open(false);
  UploadFirmware(*session, Package(test::PatternBytes(8)));
  const CommandBlock start = Commands().at(0);
  EXPECT_EQ(start[0], 0x01);
  EXPECT_EQ(GetLe32(&start[1]), 0x44444444u);
  EXPECT_EQ(GetLe32(&start[5]), 0x33333333u);
  EXPECT_EQ(GetLe32(&start[9]), 0x11111111u);
  EXPECT_EQ(GetLe32(&start[13]), 0x22222222u);
  EXPECT_EQ(std::string(start.begin() + 17, start.begin() + 29), "T-4700 main ");
  EXPECT_EQ(start[29], 0) << "bytes 20..23 of the name are not sent";
}

TEST_F(UploadTest, GoodUploadLogsEveryStepAndTrueTimeAcrossMidnight) {
  Open(false);
  const std::string path = Package(test::PatternBytes(64));
  host.SetNow(LocalTime(2024, 3, 9, 23, 59, 50));
  onCommand = [this](const CommandBlock& command) {
    if (command[0] == 0x11) host.SetNow(LocalTime(2024, 3, 10, 0, 0, 10));
  };
  EXPECT_TRUE(UploadFirmware(*session, path).ok());
  const std::vector<std::string> lines = host.Lines();
  ASSERT_EQ(lines.size(), 19u) << host.Transcript();
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 15),
              ElementsAre("", "23:59:50", "----------- Загружаем файл: " + path + " -----------",
                          "Размер файла: 112", "Проверка целостности файла...", "OK.",
                          "ПО версии: 2.04.17  для устройства: T-4700 main     ", "",
                          "Проверка готовности устройства...", "ОК. Устройство готово.", "",
                          "Проверка правильности загрузки...", "ОК.", "", "Провека внутренней CRC32..."));
  EXPECT_EQ(lines[15].rfind("Check CRC Status=0x00 Len=0x1F000", 0), 0u) << lines[15];
  EXPECT_EQ(lines[17], std::string(95, '-'));
  EXPECT_EQ(lines[18], "00:00:10 Прошло времени 0:00:20");
  EXPECT_EQ(session->DirForFiles, dir.string());
}

TEST_F(UploadTest, TransferStatusIsReportedAndFlashCheckStillFollows) {
  Open(false);
  verdictStatus = 1;
  EXPECT_EQ(UploadFirmware(*session, Package(test::PatternBytes(16))).status, kOpFailed);
  EXPECT_TRUE(host.HasLine("Error 1: Не все данные приняты."));
  EXPECT_EQ(Codes().back(), 0x11);
  EXPECT_TRUE(host.HasLine("Провека внутренней CRC32..."));
}

TEST_F(UploadTest, FailedFlashCheckFailsTheUpload) {
  Open(false);
  flashStatus = 1;
  EXPECT_EQ(UploadFirmware(*session, Package(test::PatternBytes(16))).status, kOpFailed);
  EXPECT_TRUE(host.HasLine("!!!!!!!!!!!!!!!!! ОШИБКА КОНТРОЛЯ CRC32 FLASH MCU !!!!!!!!!!!!!!!!!!!!!!!!!!!!!"));
}

TEST_F(UploadTest, ImageShorterThanOneBlockStillUploads) {
  Open(false);
  EXPECT_TRUE(UploadFirmware(*session, Package({})).ok());
  EXPECT_THAT(Codes(), ElementsAre(0x01, 0x10, 0x11));
  const auto progress = host.ProgressOf(ProgressBarId::Transfer);
  EXPECT_EQ(progress.min, 1);
  EXPECT_GE(progress.max, progress.min);
}

TEST_F(UploadTest, RefusedStartSendsNoBlocks) {
  Open(false);
  startStatus = 4;
  EXPECT_EQ(UploadFirmware(*session, Package(test::PatternBytes(64))).status, kOpFailed);
  EXPECT_THAT(Codes(), ElementsAre(0x01));
  EXPECT_EQ(host.Lines().back(), "Error 4: Не поддерживаемый тип flash памяти.");

  host.ClearLines();
  startCode = 0xF0;
  UploadFirmware(*session, Package(test::PatternBytes(64)));
  EXPECT_THAT(host.Lines().back(), "Устройство не поддерживает команду.");
  EXPECT_THAT(Codes(), ElementsAre(0x01, 0x01));
}

struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
};

class DamagedPackageTest : public UploadTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPackageTest, SendsNothing) {
  Open(false);
  Bytes package = test::MakePldPackage("1.0", "T-4700", kLoaderWords, test::PatternBytes(64));
  GetParam().damage(package);
  const OpResult result = UploadFirmware(*session, WriteFile("bad.pld", package));
  EXPECT_EQ(result.status, kOpFailed);
  EXPECT_FALSE(result.fileError);
  EXPECT_EQ(host.Lines().back(), "Файл поврежден.");
  EXPECT_TRUE(Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Packages, DamagedPackageTest,
    ::testing::Values(DamageCase{"OneByteChanged", [](Bytes& p) { p[60] ^= 1; }},
                      DamageCase{"MacWordsExchanged",
                                 [](Bytes& p) { std::swap_ranges(p.begin() + 24, p.begin() + 28, p.begin() + 28); }},
                      DamageCase{"EightBytesMore", [](Bytes& p) { p.insert(p.end(), 8, 0); }},
                      DamageCase{"FortySevenBytes", [](Bytes& p) { p.resize(47); }},
                      DamageCase{"Empty", [](Bytes& p) { p.clear(); }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(UploadTest, MissingPackageIsAFileError) {
  Open(false);
  const OpResult result = UploadFirmware(*session, (dir / "none.pld").string());
  ASSERT_TRUE(result.fileError);
  EXPECT_EQ(result.fileError->file, (dir / "none.pld").string());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(UploadTest, GotoBootSendsTheCodeOfTheLink) {
  Open(false);
  EXPECT_EQ(GotoBoot(*session), kOpOk);
  EXPECT_THAT(Codes(), ElementsAre(0x74));
  EXPECT_THAT(host.EnableMenusCalls(), ElementsAre(false));
  EXPECT_EQ(host.Lines().back(), "После перезагрузки блока ВЫПОЛНИТЕ НОВОЕ СОЕДИНЕНИЕ !!!");
}

TEST_F(UploadTest, GotoBootOverRadio) {
  Open(true);
  EXPECT_EQ(GotoBoot(*session), kOpOk);
  EXPECT_THAT(Codes(), ElementsAre(0x75));
  EXPECT_FALSE(host.TimerActive(TimerId::KeepAlive)) << "the unit restarts: no keep-alive until a new connect";
}

TEST_F(UploadTest, KeepAliveResumesAfterRadioUploadEvenWhenRefused) {
  Open(true);
  startStatus = 1;
  UploadFirmware(*session, Package(test::PatternBytes(8)));
  EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive));
  EXPECT_FALSE(session->OperationRunning);
}

// ---- voice ----

TEST_F(UploadTest, VoiceFileOf130BytesGoesAsThreeBlocks) {
  Open(false);
  const Bytes file = test::MakeVoiceFile("ABCDEFGHIJ", 110);
  ASSERT_EQ(file.size(), 130u);
  const std::string path = WriteFile("v.bin", file);
  EXPECT_TRUE(UploadVoice(*session, path).ok()) << host.Transcript();

  const CommandBlock start = Commands().at(0);
  EXPECT_EQ(start[0], 0x03);
  EXPECT_EQ(GetLe32(&start[1]), 130u);
  EXPECT_EQ(GetLe32(&start[5]), 0u);
  Bytes sent;
  EXPECT_THAT(Blocks(&sent), ElementsAre(SentBlock{1, 56}, SentBlock{2, 56}, SentBlock{3, 18}));
  EXPECT_EQ(sent, file);
  EXPECT_EQ(host.ProgressOf(ProgressBarId::Transfer).max, 2);
  EXPECT_TRUE(host.HasLine("Версия: ABCDEFGHI"));
  EXPECT_THAT(Codes(), ElementsAre(0x03, 0, 0, 0, 0x10, 0x13, 0x14));
}

TEST_F(UploadTest, VoiceCheckGrowsOneDotPerPoll) {
  Open(false);
  EXPECT_EQ(CheckVoiceCrc(*session), kOpOk);
  EXPECT_THAT(host.Lines(), ElementsAre("Check VCRC32 ..", "VCRC32 status=0  len=130  crc32=abcdef01  crc32calc=abcdef01",
                                        "VCRC32 OK",
                                        "***************** ПРОВЕРКА ПРОШЛА УСПЕШНО ***************************"));

  host.ClearLines();
  pollStatuses = {1, 1, 2};
  EXPECT_EQ(CheckVoiceCrc(*session), kOpFailed);
  EXPECT_THAT(host.Lines(), ElementsAre("Check VCRC32 ....", "VCRC32 status=2  len=130  crc32=abcdef01  crc32calc=abcdef01",
                                        "VCRC32 Error"));
  EXPECT_GE(host.PausedTotal(), std::chrono::milliseconds(4 * 500));
}

TEST_F(UploadTest, VoiceCheckPollWithOtherCodeEndsPolling) {
  Open(false);
  pollCode = 0x55;
  EXPECT_EQ(CheckVoiceCrc(*session), kOpFailed);
  EXPECT_THAT(host.Lines(), ElementsAre("Check VCRC32 ..", "Устройство не поддерживает команду."));
}

TEST_F(UploadTest, BreakEndsAVoiceCheckThatNeverFinishes) {
  Open(false);
  pollStatuses = {1};
  pollForever = true;
  int polls = 0;
  onCommand = [&](const CommandBlock& command) {
    if (command[0] == 0x14 && ++polls == 3) host.RequestBreak();
  };
  EXPECT_EQ(CheckVoiceCrc(*session), kOpFailed);
  EXPECT_THAT(host.Lines(),
              ElementsAre("Check VCRC32 ....", "Проверка CRC голоса прервана пользователем (Break)."));
}

class VoiceBreakTest : public UploadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VoiceBreakTest, BreakDuringVoiceUploadStopsAfterTheBlockInFlight) {
  Open(GetParam());
  const Bytes file = test::MakeVoiceFile("BIG", 100000);
  onCommand = [this](const CommandBlock& command) {
    if (command[0] == 0x00 && GetLe32(&command[1]) == 100) host.RequestBreak();
  };
  const OpResult result = UploadVoice(*session, WriteFile("big.bin", file));
  EXPECT_EQ(result.status, kOpFailed) << "the unit did not get the whole image";
  const std::vector<SentBlock> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 100u);
  EXPECT_EQ(blocks.back(), (SentBlock{100, GetParam() ? 24u : 56u}));
  const std::vector<std::uint8_t> codes = Codes();
  EXPECT_THAT(std::vector<std::uint8_t>(codes.end() - 3, codes.end()), ElementsAre(0x10, 0x13, 0x14));
  EXPECT_EQ(host.Lines().back().find(" Прошло времени "), 8u);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, VoiceBreakTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& link) { return link.param ? "Radio" : "Usb"; });

TEST_F(UploadTest, BreakPendingAfterTheLastBlockLeavesTheCheckToFinish) {
  Open(false);
  const Bytes file = test::MakeVoiceFile("LATE", 110);  // three blocks
  onCommand = [this](const CommandBlock& command) {
    if (command[0] == 0x00 && GetLe32(&command[1]) == 3) host.RequestBreak();
  };
  EXPECT_TRUE(UploadVoice(*session, WriteFile("v.bin", file)).ok()) << host.Transcript();
  EXPECT_TRUE(host.HasLine("VCRC32 OK"));
  EXPECT_FALSE(host.HasLine("Проверка CRC голоса прервана пользователем (Break)."));
}

TEST_F(UploadTest, VoiceCheckGivesUpAtItsBoundCountedOnTheHostsClock) {
  Open(false);
  pollStatuses = {1};
  pollForever = true;
  session->VoiceCheckTimeout = std::chrono::seconds(10);
  EXPECT_EQ(CheckVoiceCrc(*session), kOpFailed);
  EXPECT_TRUE(session->VoiceCheckTimedOut);
  EXPECT_GE(host.PausedTotal(), std::chrono::seconds(10));
  EXPECT_LT(host.PausedTotal(), std::chrono::milliseconds(10500));
  // One dot for the start and one per poll: twenty polls of 500 ms.
  EXPECT_THAT(host.Lines(), ElementsAre("Check VCRC32 ....................."));
}

TEST_F(UploadTest, BreakDuringTheCheckAfterAnUploadEndsIt) {
  Open(false);
  pollStatuses = {1};
  pollForever = true;
  int polls = 0;
  onCommand = [&](const CommandBlock& command) {
    if (command[0] == 0x14 && ++polls == 2) host.RequestBreak();
  };
  EXPECT_EQ(UploadVoice(*session, WriteFile("v.bin", test::MakeVoiceFile("V", 110))).status, kOpFailed);
  EXPECT_TRUE(host.HasLine("Проверка CRC голоса прервана пользователем (Break)."));
}

TEST_F(UploadTest, DamagedVoiceFileSendsNothing) {
  Open(false);
  Bytes file = test::MakeVoiceFile("V1", 40);
  file.push_back(0);
  EXPECT_EQ(UploadVoice(*session, WriteFile("v.bin", file)).status, kOpFailed);
  EXPECT_EQ(host.Lines().back(), "Файл поврежден.");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(UploadTest, VoiceUploadOverRadioUses24ByteBlocks) {
  Open(true);
  const Bytes file = test::MakeVoiceFile("R", 40);  // 60 bytes
  EXPECT_TRUE(UploadVoice(*session, WriteFile("v.bin", file)).ok()) << host.Transcript();
  EXPECT_THAT(Blocks(), ElementsAre(SentBlock{1, 24}, SentBlock{2, 24}, SentBlock{3, 12}));
}

TEST_F(UploadTest, VoiceInfoShowsUnitsAnswer) {
  Open(false);
  EXPECT_EQ(VoiceInfo(*session), kOpOk);
  EXPECT_THAT(host.Lines(), ElementsAre("Voice: VOICE1 Len=130 CRC32=00000001 FLASH_ID=000000ef"));
}

}  // namespace
}  // namespace t4700
