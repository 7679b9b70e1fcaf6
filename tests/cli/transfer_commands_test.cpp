// The transfer and firmware commands run in-process against the simulator,
// whose memory lives in a state folder between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "sim/sim_images.h"
#include "support/cli_run.h"
#include "support/firmware_fixtures.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliResult;

// Drives the table, data-log, reset, firmware and voice commands through Run, which runs the CLI
// on the simulator with the test folder holding its state. A write in one run is therefore seen by
// the next. Knobs make the simulated unit misbehave for a single run. The tests expect kExitFailed
// when the unit or a transfer fails, and kExitUsage for unusable files or paths.
class TransferCommandsTest : public test::TempFolderTest {
 protected:
  CliResult Run(std::vector<std::string> args, const std::string& knobs = "") {
    return test::RunOnSimulator(std::move(args), folder_, knobs);
  }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TransferCommandsTest, WrittenTableIsReadBackInALaterRun) {
  CliResult r = Run({"read-table", "-o", In("a.nld")});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Читаем TProg...\nПараметры TProg : Len=716 CRC32="));
  EXPECT_TRUE(Contains(r.out, "TProg read OK\nСохраняю файл = a.nld\nДлина = 716 bytes.\n"));
  Bytes table = Read("a.nld");
  ASSERT_EQ(table.size(), 716u);

  // Flipping bits of byte 3 makes a table the unit does not hold yet, so reading it back in a
  // later run shows the write was kept.
  table[3] ^= 0x5A;
  Write("b.nld", table);
  r = Run({"write-table", In("b.nld")});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Открываю файл = b.nld\nДлина = 716 bytes.\n"));
  EXPECT_TRUE(Contains(r.out, "Проверка правильности загрузки...\nОК.\n" + std::string(95, '-') + "\n"));

  ASSERT_EQ(Run({"read-table", "-o", In("c.nld")}).status, kExitOk);
  EXPECT_EQ(Read("c.nld"), table);
}

TEST_F(TransferCommandsTest, Table2RawFileRoundTripOverRadio) {
  CliResult r = Run({"read-table2", "--radio", "-o", In("t2.bin")});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  Bytes table = Read("t2.bin");
  ASSERT_EQ(table.size(), 64u);
  table[0] ^= 1;
  Write("t2new.bin", table);
  // The table is read back without --radio, so both links must reach the same stored table.
  ASSERT_EQ(Run({"write-table2", "--radio", In("t2new.bin")}).status, kExitOk);
  ASSERT_EQ(Run({"read-table2", "-o", In("t2back.bin")}).status, kExitOk);
  EXPECT_EQ(Read("t2back.bin"), table);
}

TEST_F(TransferCommandsTest, UnusableTableFilesExitWithTwoBeforeConnecting) {
  // One byte short of 716: the length warning is the only stdout, and the status is a usage error.
  Write("short.nld", Bytes(715, 0));
  CliResult r = Run({"write-table", In("short.nld")});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.out, "ВНИМАНИЕ! Длина файла (715 байт) не соответствует длине таблицы программирования (716 байт)\n");

  // A missing file prints nothing on stdout and one stderr line naming it.
  r = Run({"write-table", In("missing.nld")});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, "missing.nld")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(TransferCommandsTest, SaveIntoMissingFolderExitsWithTwo) {
  // The read itself succeeds and says so; only saving into a missing folder fails, with usage
  // status.
  const CliResult r = Run({"read-table", "-o", In("no/such/dir/a.nld")});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_TRUE(Contains(r.out, "TProg read OK"));
  EXPECT_TRUE(Contains(r.err, "a.nld")) << r.err;
}

TEST_F(TransferCommandsTest, FailedReadExitsWithOne) {
  // bad-crc spoils the read, and no partial file may be left behind.
  const CliResult r = Run({"read-table", "-o", In("a.nld")}, "bad-crc");
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(Contains(r.out, "TProg read Error\n"));
  EXPECT_FALSE(fs::exists(In("a.nld")));
}

TEST_F(TransferCommandsTest, FactoryDefaultsAndReset) {
  CliResult r = Run({"factory-defaults"});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Сброс таблицы программирования на заводские значения...\nОК.\n"));
  r = Run({"reset"});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "После перезагрузки блока ВЫПОЛНИТЕ НОВОЕ СОЕДИНЕНИЕ !!!\n"));
}

TEST_F(TransferCommandsTest, DataLogWritesSegmentFilesIntoDir) {
  // The output folder is made first, and the command must put at least one file in it.
  fs::create_directories(folder_ / "logs");
  const CliResult r = Run({"datalog", "--dir", In("logs")});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "DataLog read OK\n"));
  EXPECT_FALSE(fs::is_empty(folder_ / "logs"));
}

// Blocks out of order leave a hole: no file may look complete. A checksum that
// differs keeps the files but the run does not count as clean.
TEST_F(TransferCommandsTest, DataLogThatIsNotWholeExitsWithFailure) {
  struct Case {
    const char* knobs;
    int status;
    const char* line;
  };
  for (const Case& c : {Case{"reorder", kExitFailed, "DataLog read Error: Не все данные получены!!! \n"},
                        Case{"reorder,radio-only", kExitFailed, "DataLog read Error: Не все данные получены!!! \n"},
                        Case{"bad-crc", kExitFailed, "журнал может быть поврежден.\n"}}) {
    SCOPED_TRACE(c.knobs);
    // Each case writes into its own folder named after its knobs, so the cases never see each
    // other's files.
    const fs::path logs = folder_ / c.knobs;
    fs::create_directories(logs);
    std::vector<std::string> args{"datalog", "--dir", logs.string()};
    // Knobs that mention radio also run the command with --radio.
    if (std::string(c.knobs).find("radio") != std::string::npos) args.push_back("--radio");
    const CliResult r = Run(args, c.knobs);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, c.line)) << r.out;
  }
}

TEST_F(TransferCommandsTest, FirmwareUpdateAcrossRuns) {
  // fw.pld does not exist yet, but the error is about boot mode, with failure status rather than a
  // usage error.
  CliResult r = Run({"upload-firmware", In("fw.pld")});
  EXPECT_EQ(r.status, kExitFailed) << "the unit is not in boot mode yet";
  EXPECT_TRUE(Contains(r.err, "not in boot mode")) << r.err;

  // Boot mode is kept in the state folder, so the next run finds the unit in it.
  r = Run({"goto-boot"});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;

  const Bytes image = sim::SimFirmwareImage("03.01.00", 2048);
  // The loader words are computed from the image itself and packed into the package along with it.
  const sim::LoaderWords w = sim::LoaderWordsFor(image);
  Write("fw.pld", test::MakePldPackage("03.01.00", "T-4700", {w.word32, w.word36, w.word40, w.word44}, image));
  r = Run({"upload-firmware", In("fw.pld")});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "ПРОВЕРКА FLASH MCU ПРОШЛА УСПЕШНО")) << r.out;

  // In boot mode, a missing package is a usage error naming the file.
  r = Run({"upload-firmware", In("none.pld")});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_TRUE(Contains(r.err, "none.pld"));
}

TEST_F(TransferCommandsTest, VoiceCommands) {
  Write("v.bin", sim::SimVoiceFile("RU_v9.99", 3000));
  CliResult r = Run({"upload-voice", In("v.bin")}, "voice-check-polls=0");
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Версия: RU_v9.99\n"));
  // The version stored by the upload must be reported by voice-info in a later run.
  r = Run({"voice-info"});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_TRUE(Contains(r.out, "Voice: RU_v9.99 Len=3016 ")) << r.out;
  r = Run({"check-voice"}, "voice-check-polls=0");
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_TRUE(Contains(r.out, "Check VCRC32 ..\nVCRC32 status=0")) << r.out;

  Bytes damaged = sim::SimVoiceFile("X", 100);
  // One extra byte at the end makes the upload report a damaged file and fail.
  damaged.push_back(0);
  Write("bad.bin", damaged);
  r = Run({"upload-voice", In("bad.bin")});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_TRUE(Contains(r.out, "Файл поврежден.\n"));
}

}  // namespace
}  // namespace t4700::cli
