// The t4700 program stopped at a random moment (POSIX: by a signal; Windows:
// by Ctrl-C or TerminateProcess): a save leaves the old or the new file whole
// and no temporary; a device write says what the unit may now hold; the log
// file keeps its last line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8_path.h"
#include "sim/sim_images.h"
#include "support/child_program.h"
#include "support/firmware_fixtures.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using test::Stop;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The t4700 program with args, its output in folder.
class Program : public test::ChildProgram {
 public:
  Program(const std::vector<std::string>& args, const fs::path& folder)
      : ChildProgram(T4700_CLI_PROGRAM, args, folder) {}
};

class InterruptionTest : public test::IniFolderTest {
 protected:
  void SetUp() override {
    IniFolderTest::SetUp();
    if (!test::ChildProgram::CanInterrupt()) {
      GTEST_SKIP() << "no console to send Ctrl-C through (wine makes one for a terminal; scripts/test-windows.sh "
                      "runs these tests under one)";
    }
  }
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = platform::PathToUtf8(entry.path().filename());
      if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  }
};

TEST_F(InterruptionTest, SignalsDuringAPacedReadAndSaveLeaveAWholeFileAndNoTemporary) {
  const fs::path table = folder_ / "current.nld";
  const std::vector<std::string> args = {"--simulate=pace-ms=3", "--ini", ini_, "read-table", "-o",
                                         platform::PathToUtf8(table)};
  const std::string oldContent(716, '\x5A');
  std::ofstream(table, std::ios::binary) << oldContent;

  // A whole run first: the new content and how long a run takes.
  Program whole(args, folder_);
  whole.Wait();
  ASSERT_TRUE(whole.Succeeded()) << whole.Ending() << whole.Err();
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(whole.Elapsed()).count();
  const std::string newContent = ReadText(table);
  ASSERT_EQ(newContent.size(), 716u);
  ASSERT_NE(newContent, oldContent);

  std::mt19937 random(20261213);
  const std::vector<Stop> stops = test::ChildProgram::Stops();
  std::vector<std::string> killed;  // the temporaries' name prefixes of killed processes
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (int round = 0; round < 36 && Clock::now() < deadline; ++round) {
    const Stop stop = stops[round % stops.size()];
    SCOPED_TRACE("round " + std::to_string(round) + ", stop " + std::to_string(static_cast<int>(stop)));
    std::ofstream(table, std::ios::binary | std::ios::trunc) << oldContent;
    Program program(args, folder_);
    // Most signals fall in the last third of the run, where the save is.
    const auto delay = runTime / 3 + static_cast<long long>(random() % static_cast<unsigned>(runTime));
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    program.Send(stop);
    program.Wait();
    EXPECT_TRUE(program.Succeeded() || program.EndedBy(stop)) << program.Ending();

    const std::string now = ReadText(table);
    EXPECT_TRUE(now == oldContent || now == newContent) << now.size() << " bytes";
    // Only a kill leaves a temporary (on Linux only between the two system
    // calls that name the file and rename it, on Windows while the file is
    // written), and it stays until a save gets as far as removing it.
    if (stop == Stop::Kill) killed.push_back(".current.nld.tmp-" + std::to_string(program.Id()) + "-");
    for (const std::string& name : Temporaries()) {
      EXPECT_TRUE(std::any_of(killed.begin(), killed.end(),
                              [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; }))
          << name;
    }
  }
  Program after(args, folder_);
  after.Wait();
  ASSERT_TRUE(after.Succeeded()) << after.Ending() << after.Err();
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

TEST_F(InterruptionTest, AnInterruptedWriteSaysWhatTheUnitNowHolds) {
  const fs::path table = folder_ / "t.nld";
  std::ofstream(table, std::ios::binary) << std::string(716, '\0');
  const fs::path table2 = folder_ / "t2.bin";
  std::ofstream(table2, std::ios::binary) << std::string(64, '\0');
  const Bytes image = sim::SimFirmwareImage("03.01.00", 8192);
  const sim::LoaderWords w = sim::LoaderWordsFor(image);
  const Bytes package = test::MakePldPackage("03.01.00", "T-4700", {w.word32, w.word36, w.word40, w.word44}, image);
  std::ofstream(folder_ / "f.pld", std::ios::binary)
      .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  const std::string log = (folder_ / "t.log").string();
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {{"--simulate=pace-ms=20", "--log-file", log, "write-table", "--no-backup", table.string()},
       "\nt4700: write-table interrupted before its final confirmation: the unit keeps its old table\n"},
      {{"--simulate=pace-ms=150", "write-table2", "--no-backup", table2.string()},
       "\nt4700: write-table2 interrupted before its final confirmation: the unit keeps its old table 2\n"},
      {{"--simulate=boot,pace-ms=20", "upload-firmware", (folder_ / "f.pld").string()},
       "\nt4700: upload-firmware interrupted: the unit stays in its boot loader and needs the upload again\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--ini", ini_});
    SCOPED_TRACE(c.line);
    Program program(args, folder_);
#ifdef _WIN32
    // A program takes long to start under wine: the time counts from its first line.
    while (program.Out().empty() && program.Elapsed() < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#endif
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program.Send(Stop::Interrupt);
    program.Wait();
    EXPECT_TRUE(program.EndedBy(Stop::Interrupt)) << program.Ending();
    EXPECT_NE(program.Err().find(c.line), std::string::npos) << program.Err();
  }
  // The log file's last line is there, and ended.
  const std::string logged = ReadText(log);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back(), '\n');
  EXPECT_EQ(logged.find("\n\n"), std::string::npos) << logged;
}

}  // namespace
}  // namespace t4700::cli
