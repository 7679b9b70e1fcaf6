// File troubles on the command line: each says one line naming the file and
// the reason, and the exit status says it too; nothing waits on a FIFO.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ops/file_io.h"
#include "sim/sim_images.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class FileFailuresTest : public test::IniFolderTest {
 protected:
  // The simulator with an ini of the test's own, so the machine's does not count.
  std::vector<std::string> Sim(std::vector<std::string> args, const std::string& knobs = "") {
    args.insert(args.begin(), {knobs.empty() ? "--simulate" : "--simulate=" + knobs, "--ini", ini_});
    return args;
  }
};

TEST_F(FileFailuresTest, AnythingButARegularFileIsRefusedAsInputBeforeItIsOpened) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs in folders";
#else
  const std::string fifo = (folder_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refusal = "t4700: cannot read " + fifo + ": a FIFO, not a regular file\n";
  const std::vector<std::vector<std::string>> commands = {
      Sim({"write-table", fifo}),
      Sim({"write-table2", fifo}),
      Sim({"upload-firmware", fifo}, "boot"),
      Sim({"upload-voice", fifo}),
      {"--simulate", "--ini", fifo, "info"},
      {"check-package", fifo},
      {"check-voice-file", fifo},
      {"table", "show", fifo},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[args.size() - 2] + " " + args.back());
    const test::CliResult result = RunCli(args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_EQ(Count(result.err, refusal), 1) << result.err;
  }
#endif
}

TEST_F(FileFailuresTest, SavesThatCannotBeMadeSayWhy) {
#ifdef _WIN32
  GTEST_SKIP() << "fails saves on /dev/full and /proc, which Windows does not have";
#endif
  struct Case {
    std::string output;
    std::string line;
  };
  const Case cases[] = {
      {"/dev/full", "t4700: cannot write /dev/full: No space left on device\n"},
      {"/proc/version", "t4700: cannot write /proc/version: the folder /proc cannot take a new file ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const test::CliResult result = RunCli(Sim({"read-table", "-o", c.output}));
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err.find(c.line), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device is never replaced";
  }
}

TEST_F(FileFailuresTest, ALogFileThatFailsIsToldOnceAndEndsTheCommandWithAFileError) {
#ifdef _WIN32
  GTEST_SKIP() << "fails the log file's writes on /dev/full, which Windows does not have";
#endif
  const test::CliResult done = RunCli(Sim({"--log-file", "/dev/full", "info"}));
  EXPECT_EQ(done.status, kExitUsage);
  EXPECT_EQ(Count(done.err, "t4700: cannot write log file /dev/full: No space left on device\n"), 1) << done.err;
  EXPECT_NE(done.out.find("T-4700"), std::string::npos) << "the console keeps the log";

  // A command that failed keeps its own status.
  const test::CliResult failed = RunCli(Sim({"--log-file", "/dev/full", "read-table"}, "silent"));
  EXPECT_EQ(failed.status, kExitFailed) << failed.err;

  const std::string voice = (folder_ / "v.bin").string();
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(voice, sim::SimVoiceFile("RU_v1.00", 500), error)) << error;
  const test::CliResult check = RunCli({"--log-file", "/dev/full", "check-voice-file", voice});
  EXPECT_EQ(check.status, kExitUsage);
  EXPECT_EQ(Count(check.err, "cannot write log file /dev/full"), 1) << check.err;
}

TEST_F(FileFailuresTest, AnIniFileThatCannotBeReadIsNamedWithItsReason) {
  const std::string big = (folder_ / "big.ini").string();
  std::ofstream(big) << "[PARAM]\n" << std::string(2 * 1024 * 1024, ';') << '\n';
  const test::CliResult result = RunCli({"--simulate", "--ini", big, "info"});
  EXPECT_EQ(result.status, kExitUsage);
  EXPECT_EQ(result.err, "t4700: cannot read " + big + ": larger than 1048576 bytes\n");
}

TEST_F(FileFailuresTest, ASimulatorStateThatCannotBeKeptIsAFileError) {
  const std::string plainFile = (folder_ / "plain").string();
  std::ofstream(plainFile) << "x";
  for (const std::string& dir : {plainFile, std::string("/proc/t4700-state")}) {
    SCOPED_TRACE(dir);
    const test::CliResult result = RunCli(Sim({"--sim-state", dir, "info"}));
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err.find("t4700: --sim-state " + dir + ": the simulated unit's state cannot be kept there: "),
              std::string::npos)
        << result.err;
  }

  // A folder that takes the state but not one of its files: said at the end.
  const fs::path state = folder_ / "state";
  fs::create_directories(state / "tprog.bin" / "inside");
  const std::string table = (folder_ / "t.nld").string();
  ASSERT_EQ(RunCli(Sim({"read-table", "-o", table})).status, kExitOk);
  const test::CliResult write = RunCli(Sim({"--sim-state", state.string(), "write-table", "--no-backup", table}));
  EXPECT_EQ(write.status, kExitUsage);
  EXPECT_NE(write.err.find("t4700: the simulated unit's state was not kept in " + state.string() + ": cannot write " +
                           (state / "tprog.bin").string() + ": Is a directory\n"),
            std::string::npos)
      << write.err;
}

}  // namespace
}  // namespace t4700::cli
