// Saves that fail or die half way: the file saved over is afterwards either
// the old file or the new one, whole, never anything in between. Each save
// runs in a child process; the child's writes are cut off at a chosen size
// (RLIMIT_FSIZE), or the child is killed at a random moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ops/config.h"
#include "ops/file_io.h"
#include "ops/operations.h"
#include "support/scripted_unit.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ReadBytes;
using test::WriteBytes;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 8));
  return bytes;
}

std::vector<std::string> OtherNames(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != keep) names.push_back(name);
  }
  return names;
}

// Runs body in a child process and returns its wait status.
int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// One kind of save: the file it replaces, and the save itself (true = it reports success).
struct SaveCase {
  const char* name;
  const char* fileName;
  Bytes oldContent;
  std::function<bool(const fs::path& folder)> save;
};

std::vector<SaveCase> SaveCases() {
  std::vector<SaveCase> cases;
  cases.push_back({"WriteFileAtomically", "data.bin", Pattern(3000, 1), [](const fs::path& folder) {
                     std::string error;
                     return WriteFileAtomically(folder / "data.bin", Pattern(5000, 2), error);
                   }});
  Bytes oldTable = Pattern(StructProgrammTableType::kSize, 3);
  cases.push_back({"TableFile", "table.nld", oldTable, [](const fs::path& folder) {
                     test::TestHost host;
                     test::ScriptedUnit unit;
                     Session session(host, unit.MakeBackend());
                     session.TProgBuf.assign(StructProgrammTableType::kSize, 0);
                     const Bytes table = Pattern(StructProgrammTableType::kSize, 4);
                     std::copy(table.begin(), table.end(), session.TProg.bytes.begin());
                     const std::string path = (folder / "table.nld").string();
                     return SaveTableFile(session, [&](const std::string&) { return path; }).ok();
                   }});
  const std::string ini = "[PARAM]\r\nDirForFiles=/home/old\r\nMsgChannel=5\r\n; a comment the save keeps\r\n";
  cases.push_back({"IniFile", "t4700.ini", Bytes(ini.begin(), ini.end()), [](const fs::path& folder) {
                     const ConfigSaveResult result =
                         SaveDirForFilesIfChanged((folder / "t4700.ini").string(), folder.string(), "/home/новая");
                     return result.written && !result.fileError;
                   }});
  return cases;
}

class SaveCrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test::FreshTempDir("t4700_save_crash_"); }
  void TearDown() override { fs::remove_all(folder_); }

  // The file as a save that runs to its end leaves it.
  Bytes NewContent(const SaveCase& c) {
    const fs::path reference = folder_ / "reference";
    fs::create_directories(reference);
    WriteBytes(reference / c.fileName, c.oldContent);
    EXPECT_TRUE(c.save(reference)) << c.name;
    Bytes content = ReadBytes(reference / c.fileName);
    fs::remove_all(reference);
    return content;
  }

  fs::path folder_;
};

TEST_F(SaveCrashSafetyTest, WritesCutOffAtAnySizeLeaveTheOldFileAndNoTemporaryFile) {
  for (const SaveCase& c : SaveCases()) {
    const Bytes newContent = NewContent(c);
    ASSERT_NE(newContent, c.oldContent) << c.name;
    const fs::path folder = folder_ / c.name;
    fs::create_directories(folder);
    const fs::path target = folder / c.fileName;
    // Every limit up to a few blocks, then a spread up to the whole new file.
    std::vector<std::size_t> limits;
    for (std::size_t limit = 0; limit <= newContent.size(); limit += limit < 64 ? 1 : newContent.size() / 40 + 1) {
      limits.push_back(limit);
    }
    limits.push_back(newContent.size() - 1);
    limits.push_back(newContent.size());
    for (const std::size_t limit : limits) {
      WriteBytes(target, c.oldContent);
      const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit cap{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        return c.save(folder) ? 0 : 1;
      });
      ASSERT_TRUE(WIFEXITED(status)) << c.name << " crashed with the writes cut off at " << limit;
      const bool whole = limit >= newContent.size();
      EXPECT_EQ(WEXITSTATUS(status), whole ? 0 : 1) << c.name << ": a save cut off at " << limit
                                                     << " bytes must say it failed";
      EXPECT_EQ(ReadBytes(target), whole ? newContent : c.oldContent) << c.name << ", cut off at " << limit;
      EXPECT_EQ(OtherNames(folder, c.fileName), std::vector<std::string>{}) << c.name << ", cut off at " << limit;
    }
  }
}

TEST_F(SaveCrashSafetyTest, KilledAtAnyMomentLeavesOneWholeFile) {
  const Bytes first = Pattern(192 * 1024, 5);
  const Bytes second = Pattern(320 * 1024, 6);
  const fs::path target = folder_ / "big.bin";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, first, error)) << error;

  // How long one save takes here, to spread the kills over several saves.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteFileAtomically(target, second, error)) << error;
  ASSERT_TRUE(WriteFileAtomically(target, first, error)) << error;
  const auto perSave = (std::chrono::steady_clock::now() - started) / 2;
  const auto perSaveUs = std::max<long long>(200, std::chrono::duration_cast<std::chrono::microseconds>(perSave).count());

  std::mt19937 random(20261212);
  int sawFirst = 0;
  int sawSecond = 0;
  for (int round = 0; round < 60; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::string childError;
      for (;;) {
        WriteFileAtomically(target, second, childError);
        WriteFileAtomically(target, first, childError);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(3 * perSaveUs)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const Bytes now = ReadBytes(target);
    ASSERT_TRUE(now == first || now == second) << "round " << round << ": the file holds " << now.size() << " bytes";
    (now == first ? sawFirst : sawSecond)++;
    // A kill between naming the new file and renaming it over the old one
    // can leave its temporary; the next save of the file removes it.
    for (const std::string& name : OtherNames(folder_, "big.bin")) {
      EXPECT_EQ(name.rfind(".big.bin.tmp-" + std::to_string(child) + "-", 0), 0u) << name;
    }
    ASSERT_TRUE(WriteFileAtomically(target, now, error)) << error;
    EXPECT_EQ(OtherNames(folder_, "big.bin"), std::vector<std::string>{}) << "round " << round;
  }
  RecordProperty("kills_leaving_first", sawFirst);
  RecordProperty("kills_leaving_second", sawSecond);
}

// Where the filesystem refuses O_TMPFILE the temporary has a name from the
// start: a SIGINT or SIGTERM handler that removes the saves' temporaries
// leaves nothing behind, wherever the signal falls.
extern "C" void RemoveTemporariesAndQuit(int) {
  RemoveTemporariesInFlight();
  ::_exit(3);
}

TEST_F(SaveCrashSafetyTest, SignalledNamedSavesLeaveNoTemporary) {
  const Bytes first = Pattern(64 * 1024, 7);
  const Bytes second = Pattern(96 * 1024, 8);
  const fs::path target = folder_ / "named.bin";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, first, error)) << error;
  std::mt19937 random(1213);
  for (int round = 0; round < 40; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGTERM, RemoveTemporariesAndQuit);
      const char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(4);
      std::string childError;
      for (;;) {
        file_io_detail::WriteFileAtomically(target, second, childError, file_io_detail::TemporaryKind::Named);
        file_io_detail::WriteFileAtomically(target, first, childError, file_io_detail::TemporaryKind::Named);
      }
    }
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "round " << round;
    const Bytes now = ReadBytes(target);
    ASSERT_TRUE(now == first || now == second) << "round " << round;
    EXPECT_EQ(OtherNames(folder_, "named.bin"), std::vector<std::string>{}) << "round " << round;
  }
}

}  // namespace
}  // namespace t4700
