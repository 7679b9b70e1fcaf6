// --trace and --replay on the command line: a read replayed from its trace
// gives the same file; a changed program byte fails the replay with one line;
// a bad trace file is a usage error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;

// Records a simulated read into a trace file with --trace, then replays it with --replay and no
// simulator. The replay must rebuild the same file, and any difference in what the program sends
// must stop it. Run puts --ini with none.ini from the test folder in front of every command.
class TraceCommandsTest : public test::TempFolderTest {
 protected:
  test::CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--ini", In("none.ini")});
    return test::RunCli(args);
  }
};

TEST_F(TraceCommandsTest, ReplayOfAReadGivesTheSameFileAndAChangedByteFails) {
  test::CliResult r = Run({"--simulate", "--trace", In("t.txt"), "read-table", "-o", In("a.nld")});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_NE(r.out.find("Файл содержит настройки блока"), std::string::npos) << r.out;
#ifndef _WIN32
  // Outside Windows the trace file must be readable and writable by its owner only.
  struct stat info {};
  ASSERT_EQ(::stat(In("t.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif

  r = Run({"--replay", In("t.txt"), "read-table", "-o", In("b.nld")});
  ASSERT_EQ(r.status, kExitOk) << r.out << r.err;
  // A clean replay writes nothing to stderr and gives the recorded 716-byte table.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Read("b.nld"), Read("a.nld"));
  EXPECT_EQ(Read("b.nld").size(), 716u);

  // The read command (0x22) with one byte of its data changed.
  const std::vector<std::uint8_t> recorded = Read("t.txt");
  std::string trace(recorded.begin(), recorded.end());
  const std::size_t at = trace.find("ok 01 22 00");
  ASSERT_NE(at, std::string::npos);
  // Changes the third data byte of the recorded read request, so the replay expects 01 where the
  // program sends 00 and reports offset 2.
  trace.replace(at, 11, "ok 01 22 01");
  std::ofstream(folder_ / "changed.txt", std::ios::binary) << trace;
  r = Run({"--replay", In("changed.txt"), "read-table", "-o", In("c.nld")});
  EXPECT_EQ(r.status, kExitFailed);
  // A stopped replay leaves no output file.
  EXPECT_FALSE(fs::exists(folder_ / "c.nld"));
  EXPECT_EQ(r.err.rfind("t4700: replay stopped at event 5 (line 6): expected write \"T-4700_CFG\" 01 22 01 00", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find("the program sent: write \"T-4700_CFG\" 01 22 00 00"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("first difference at offset 2\n"), std::string::npos) << r.err;
}

TEST_F(TraceCommandsTest, BadTraceFileIsAUsageErrorInOneLine) {
  // xy is not a hex byte, so this trace cannot be parsed. A missing file must fail the same way,
  // in one stderr line that names the file.
  std::ofstream(folder_ / "bad.txt") << "T4700-TRACE 1\n1 0.0 write > \"T-4700_CFG\" ok 01 xy\n";
  for (const std::string& file : {In("bad.txt"), In("missing.txt")}) {
    const test::CliResult r = Run({"--replay", file, "info"});
    EXPECT_EQ(r.status, kExitUsage) << file;
    EXPECT_EQ(r.err.rfind("t4700: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
  }
  // A trace path inside a folder that does not exist is a usage error.
  const test::CliResult r = Run({"--simulate", "--trace", In("no/such/dir/t.txt"), "info"});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("cannot create the trace file"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace t4700::cli
