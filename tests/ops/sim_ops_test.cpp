// The operations against the simulated unit: round trips over both links,
// the simulator's fault knobs, and one whole firmware update from
// configuration mode to the new version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/connection.h"
#include "ops/operations.h"
#include "sim/sim_backend.h"
#include "sim/sim_images.h"
#include "support/fake_backend.h"
#include "support/firmware_fixtures.h"
#include "support/scripted_unit.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Parses the knob string through the simulator's own parser. A bad string fails the test
// non-fatally with the parser's message, then falls back to default options so the test still
// runs.
sim::SimOptions Knobs(const std::string& knobs) {
  std::string error;
  auto options = sim::ParseSimOptions(knobs, &error);
  EXPECT_TRUE(options) << error;
  return options ? *options : sim::SimOptions{};
}

// The simulator runs on a manual clock that moves with the operations' own
// pauses, so the unit's timing follows the protocol's waits. Each pause also
// lets the link's reader thread take and hand over what the modem queued, as
// the real pause would: a poll sent before the reader handed over the last
// payload would fetch the next one while the first is still unread, and lose it.
class SimClockHost : public test::TestHost {
 public:
  // The base pause is recorded first, then the simulated clock moves by the same span so the unit
  // emits whatever is due. Only then does the test wait, for up to 200 ms of real time, for the
  // reader to drain the world's queued input. Until a world is attached only the base pause
  // happens.
  void Pause(std::chrono::milliseconds duration) override {
    TestHost::Pause(duration);
    if (!world) return;
    world->AdvanceTime(duration);
    test::WaitUntil([this] { return world->InputInFlight() == 0; }, std::chrono::milliseconds(200));
  }
  // Shared with the fixture's world; Start sets it before the first connect, so the connect's own
  // pauses already drive the simulated clock.
  std::shared_ptr<sim::SimWorld> world;
};

class SimOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTempDir("t4700_simops_");
  }
  void TearDown() override {
    // The session, and with it the link over the simulated backend, is torn down before its folder
    // is removed.
    session.reset();
    fs::remove_all(dir);
  }

  // Manual clock is forced whatever the knobs say, so simulated time moves only through host
  // pauses and explicit AdvanceTime calls. The world is taken before the backend is moved into the
  // session. Lines and the command log are cleared after connecting, so each test sees only what
  // its own operation produced.
  void Start(const std::string& knobs, bool radio) {
    sim::SimOptions options = Knobs(knobs);
    options.manualClock = true;
    auto backend = sim::MakeSimBackend(options);
    world = backend->SharedWorld();
    host.world = world;
    session = std::make_unique<Session>(host, std::move(backend));
    ASSERT_TRUE(radio ? ConnectRadio(session->link) : ConnectUsb(session->link)) << host.Transcript();
    host.ClearLines();
    world->ClearCommands();
  }

  // Operations take file paths, so bytes are written raw into the test's folder and the full path
  // is returned.
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }

  SimClockHost host;
  std::shared_ptr<sim::SimWorld> world;
  std::unique_ptr<Session> session;
  fs::path dir;
};

// The parameter picks the link: true for radio, false for USB.
class SimTableTest : public SimOpsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SimTableTest, ReadEditWriteRoundTrip) {
  Start("", GetParam());
  ASSERT_EQ(ReadTable(*session, TableKind::TProg), kOpOk) << host.Transcript();
  EXPECT_EQ(Bytes(session->TProg.bytes.begin(), session->TProg.bytes.end()), world->Memory().tprog);

  // Flipping every bit of byte 10 guarantees the written table differs from what the unit holds.
  session->TProg.bytes[10] ^= 0xFF;
  world->ClearCommands();
  ASSERT_EQ(WriteTable(*session, TableKind::TProg), kOpOk) << host.Transcript();
  // The expected command counts, 32 for TProg and 5 for TProg2, are the same on both links,
  // because the suite runs this body unchanged for USB and radio.
  EXPECT_EQ(world->Commands().size(), 32u);
  EXPECT_EQ(world->Memory().tprog, Bytes(session->TProg.bytes.begin(), session->TProg.bytes.end()));

  ASSERT_EQ(ReadTable(*session, TableKind::TProg2), kOpOk) << host.Transcript();
  session->TProg2.bytes[0] ^= 0x01;
  world->ClearCommands();
  ASSERT_EQ(WriteTable(*session, TableKind::TProg2), kOpOk) << host.Transcript();
  EXPECT_EQ(world->Commands().size(), 5u);
  EXPECT_EQ(world->Memory().tprog2, Bytes(session->TProg2.bytes.begin(), session->TProg2.bytes.end()));
  // On radio the keep-alive timer has to be running again once the reads and writes are done.
  if (GetParam()) {
    EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive));
  }
}

INSTANTIATE_TEST_SUITE_P(Links, SimTableTest, ::testing::Values(false, true),
                         [](const auto& caseInfo) { return caseInfo.param ? "Radio" : "Usb"; });

// One fault scenario: its test name, the knob string, the link, the status ReadTable should return
// and the exact last transcript line.
struct KnobCase {
  const char* name;
  std::string knobs;
  bool radio;
  int result;
  std::string lastLine;
};

class SimReadFaultTest : public SimOpsTest, public ::testing::WithParamInterface<KnobCase> {};

TEST_P(SimReadFaultTest, TableReadEndsAsExpected) {
  const KnobCase& c = GetParam();
  Start(c.knobs, c.radio);
  // Filling the record with 0xEE lets a failed read be shown to leave the session's table
  // untouched.
  session->TProg.bytes.fill(0xEE);
  EXPECT_EQ(ReadTable(*session, TableKind::TProg), c.result) << host.Transcript();
  EXPECT_EQ(host.Lines().back(), c.lastLine) << host.Transcript();
  if (c.result != kOpOk) {
    EXPECT_EQ(session->TProg.bytes[0], 0xEE) << "a failed read leaves the record";
  }
  if (c.radio) {
    EXPECT_TRUE(host.TimerActive(TimerId::KeepAlive)) << "every way out resumes the keep-alive";
  }
}

// Duplicated and skipped block numbers still end in a good read. Reordering, a wrong reply and a
// unit that goes silent after three blocks end as incomplete. An overlong block is one byte over
// the link's limit: 58 against 57 on USB, 27 against 26 on radio. A bad CRC gives the bare error
// line with nothing appended.
INSTANTIATE_TEST_SUITE_P(
    Knobs, SimReadFaultTest,
    ::testing::Values(
        KnobCase{"DuplicatedBlocks", "dup-blocks", false, kOpOk, "TProg read OK"},
        KnobCase{"NumbersJump", "block-skip", false, kOpOk, "TProg read OK"},
        KnobCase{"Reordered", "reorder", false, kOpFailed, "TProg read Error: Не все данные получены!!! "},
        KnobCase{"OverlongUsb", "overlong", false, kOpFailed,
                 "TProg read Error: Неверная длина блока данных (58 байт, допустимо не более 57)!!! "},
        KnobCase{"OverlongRadio", "overlong", true, kOpFailed,
                 "TProg read Error: Неверная длина блока данных (27 байт, допустимо не более 26)!!! "},
        KnobCase{"WrongReply", "wrong-reply", false, kOpFailed, "TProg read Error: Не все данные получены!!! "},
        KnobCase{"BadCrc", "bad-crc", false, kOpFailed, "TProg read Error"},
        KnobCase{"FallsSilentUsb", "silent-after=3", false, kOpFailed, "TProg read Error: Не все данные получены!!! "},
        KnobCase{"FallsSilentRadio", "silent-after=3", true, kOpFailed,
                 "TProg read Error: Не все данные получены!!! "}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(SimOpsTest, DataLogGivesOneFilePerFinishedSegment) {
  Start("", false);
  const OpResult result = ReadDataLog(*session, dir.string());
  EXPECT_TRUE(result.ok()) << host.Transcript();
  EXPECT_EQ(host.Lines().back(), "DataLog read OK");
  int saved = 0;
  // rfind with position 0 only matches at the start, so this counts lines that begin with the save
  // message.
  for (const std::string& line : host.Lines()) saved += line.rfind("Сохраняем файл: log", 0) == 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("Date: ", 0), 0u) << entry.path();
    // getline drops only the '\n', so a line ended with CR LF keeps its '\r'.
    EXPECT_EQ(first.back(), '\r');
  }
  // At least two finished segments come from the default simulator, and each save line must match
  // exactly one file in the folder.
  EXPECT_GE(files, 2);
  EXPECT_EQ(files, saved);
}

TEST_F(SimOpsTest, VoiceUploadCheckAndInfo) {
  Start("", false);
  const Bytes file = sim::SimVoiceFile("RU_v3.01", 5000);
  EXPECT_TRUE(UploadVoice(*session, WriteFile("voice.bin", file)).ok()) << host.Transcript();
  EXPECT_EQ(world->Memory().voice, file);
  EXPECT_TRUE(host.HasLine("Check VCRC32 .....")) << "three polls running, then the verdict: four dots\n" << host.Transcript();
  EXPECT_TRUE(host.HasLine("VCRC32 OK"));
  host.ClearLines();
  EXPECT_EQ(VoiceInfo(*session), kOpOk);
  // Only the start of the info line is compared. The length it reports is 5016, not the 5000
  // passed to SimVoiceFile.
  EXPECT_EQ(host.Lines().at(0).rfind("Voice: RU_v3.01 Len=5016", 0), 0u) << host.Transcript();
}

TEST_F(SimOpsTest, BreakEndsEndlessVoiceCheck) {
  // With this knob the voice CRC check never finishes. The fifth event-processing callback
  // requests a break, which is the only way out the test gives it.
  Start("voice-check-never-ends", false);
  int events = 0;
  host.OnProcessEvents([&] {
    if (++events == 5) host.RequestBreak();
  });
  EXPECT_EQ(CheckVoiceCrc(*session), kOpFailed);
  EXPECT_EQ(host.Lines().back(), "Проверка CRC голоса прервана пользователем (Break).");
}

// Tries up to 100 times with 50 ms of simulated time between attempts, so it waits at most 5 s of
// simulated time. It succeeds only when the link is up and in the wanted mode: boot or
// configuration.
bool ReconnectUntil(Session& session, sim::SimWorld& world, bool bootMode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (ConnectUsb(session.link) && (bootMode ? session.link.State().BootMode : session.link.State().ConfigMode)) {
      return true;
    }
    world.AdvanceTime(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(SimOpsTest, FirmwareUpdateFromConfigurationModeToNewVersion) {
  // restart-ms=50 makes the unit restart 50 ms of simulated time after a mode change, well inside
  // ReconnectUntil's reach.
  Start("restart-ms=50", false);
  ASSERT_EQ(GotoBoot(*session), kOpOk);
  ASSERT_TRUE(ReconnectUntil(*session, *world, true)) << host.Transcript();

  const Bytes image = sim::SimFirmwareImage("02.00.07", 4096);
  // The loader words are computed from the image itself and packed into the PLD header, so the
  // package's checks agree with its payload.
  const sim::LoaderWords words = sim::LoaderWordsFor(image);
  const Bytes package =
      test::MakePldPackage("02.00.07", "T-4700", {words.word32, words.word36, words.word40, words.word44}, image);
  // Cleared so HasLine below matches only the upload's output.
  host.ClearLines();
  EXPECT_TRUE(UploadFirmware(*session, WriteFile("fw.pld", package)).ok()) << host.Transcript();
  EXPECT_TRUE(host.HasLine("***************** ПРОВЕРКА FLASH MCU ПРОШЛА УСПЕШНО ***************************"));

  // ResetUnit's result is not checked; success is judged by reconnecting in configuration mode and
  // finding the new version in the connect lines.
  ResetUnit(*session);
  host.ClearLines();
  ASSERT_TRUE(ReconnectUntil(*session, *world, false)) << host.Transcript();
  bool reported = false;
  for (const std::string& line : host.Lines()) reported |= line.find("ПО версии 02.00.07") != std::string::npos;
  EXPECT_TRUE(reported) << host.Transcript();
}

}  // namespace
}  // namespace t4700
