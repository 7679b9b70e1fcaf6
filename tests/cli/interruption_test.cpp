// The t4700 program stopped by a signal at a random moment: a save leaves
// the old or the new file whole and no temporary; a device write says what
// the unit may now hold; the log file keeps its last line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_images.h"
#include "support/firmware_fixtures.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program running with args, its stdout and stderr in files of folder.
class Program {
 public:
  Program(const std::vector<std::string>& args, const fs::path& folder) : folder_(folder) {
    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(T4700_CLI_PROGRAM)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(T4700_CLI_PROGRAM, argv.data());
      ::_exit(127);
    }
  }
  void Signal(int signalNumber) { ::kill(pid_, signalNumber); }
  // The wait status.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return status;
  }
  Clock::duration Elapsed() const { return Clock::now() - started_; }
  std::string Err() const { return ReadText(folder_ / "err.txt"); }
  pid_t pid() const { return pid_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  Clock::time_point started_;
};

class InterruptionTest : public test::IniFolderTest {
 protected:
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  }
};

TEST_F(InterruptionTest, SignalsDuringAPacedReadAndSaveLeaveAWholeFileAndNoTemporary) {
  const fs::path table = folder_ / "current.nld";
  const std::vector<std::string> args = {"--simulate=pace-ms=3", "--ini", ini_, "read-table", "-o", table.string()};
  const std::string oldContent(716, '\x5A');
  std::ofstream(table, std::ios::binary) << oldContent;

  // A whole run first: the new content and how long a run takes.
  Program whole(args, folder_);
  ASSERT_EQ(whole.Wait(), 0) << whole.Err();
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(whole.Elapsed()).count();
  const std::string newContent = ReadText(table);
  ASSERT_EQ(newContent.size(), 716u);
  ASSERT_NE(newContent, oldContent);

  std::mt19937 random(20261213);
  const int signals[] = {SIGINT, SIGTERM, SIGKILL};
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (int round = 0; round < 36 && Clock::now() < deadline; ++round) {
    const int signalNumber = signals[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(signalNumber));
    std::ofstream(table, std::ios::binary | std::ios::trunc) << oldContent;
    Program program(args, folder_);
    // Most signals fall in the last third of the run, where the save is.
    const auto delay = runTime / 3 + static_cast<long long>(random() % static_cast<unsigned>(runTime));
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    program.Signal(signalNumber);
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == signalNumber) << status;

    const std::string now = ReadText(table);
    EXPECT_TRUE(now == oldContent || now == newContent) << now.size() << " bytes";
    if (signalNumber != SIGKILL) {
      EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    } else {
      // Only the two system calls between naming the file and renaming it
      // can leave a temporary; the next save of the file removes it.
      for (const std::string& name : Temporaries()) {
        EXPECT_EQ(name.rfind(".current.nld.tmp-" + std::to_string(program.pid()) + "-", 0), 0u) << name;
      }
    }
  }
  Program after(args, folder_);
  ASSERT_EQ(after.Wait(), 0) << after.Err();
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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program.Signal(SIGINT);
    const int status = program.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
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
