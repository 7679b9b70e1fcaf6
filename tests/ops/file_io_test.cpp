#include "ops/file_io.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("t4700-file-io-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path folder_;
};

TEST_F(FileIoTest, WriteThenReadGivesTheSameBytesAndLeavesNoTemporaryFile) {
  const fs::path path = folder_ / "table.nld";
  const Bytes first = {0x00, 0xFF, 0x10, 0x00, 0x0D, 0x0A};
  const Bytes second = {0x42};
  std::string error;

  ASSERT_TRUE(WriteFileAtomically(path, first, error)) << error;
  Bytes read;
  ASSERT_TRUE(ReadWholeFile(path, read, error)) << error;
  EXPECT_EQ(read, first);

  ASSERT_TRUE(WriteFileAtomically(path, second, error)) << error;
  ASSERT_TRUE(ReadWholeFile(path, read, error)) << error;
  EXPECT_EQ(read, second);

  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("text\n"), error)) << error;
  ASSERT_TRUE(ReadWholeFile(path, read, error)) << error;
  EXPECT_EQ(read, (Bytes{'t', 'e', 'x', 't', '\n'}));

  EXPECT_EQ(Names(), std::vector<std::string>{"table.nld"});
}

TEST_F(FileIoTest, UnicodeNamesGivenAsUtf8StringsNameTheSameFile) {
  const std::string utf8Path = platform::PathToUtf8(folder_) + "/Таблица №1.nld";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(utf8Path, std::string_view("T"), error)) << error;
  EXPECT_TRUE(fs::exists(folder_ / fs::path(u8"Таблица №1.nld")));
  Bytes read;
  ASSERT_TRUE(ReadWholeFile(utf8Path, read, error)) << error;
  EXPECT_EQ(read, Bytes{'T'});
  EXPECT_FALSE(ReadWholeFile(platform::PathToUtf8(folder_) + "/Нет.nld", read, error));
  EXPECT_NE(error.find("Нет.nld: No such file or directory"), std::string::npos) << error;
}

TEST_F(FileIoTest, EmptyFileReadsAsNoBytes) {
  const fs::path path = folder_ / "empty.bin";
  std::ofstream(path).close();
  Bytes read = {1, 2, 3};
  std::string error;
  ASSERT_TRUE(ReadWholeFile(path, read, error)) << error;
  EXPECT_TRUE(read.empty());
}

TEST_F(FileIoTest, ReadFailuresNameTheFileAndKeepTheBuffer) {
  struct Case {
    const char* name;
    fs::path path;
    const char* expected;
    const char* reason;
  };
  fs::create_directories(folder_ / "folder.bin");
  std::vector<Case> cases = {
      {"missing", folder_ / "missing.bin", "cannot open ", "No such file or directory"},
      {"directory", folder_ / "folder.bin", "cannot read ", "Is a directory"},
  };
#ifndef _WIN32  // Windows has neither FIFOs in folders nor device files
  // A FIFO nobody writes to: opening it for reading would wait forever.
  ASSERT_EQ(::mkfifo((folder_ / "fifo.nld").c_str(), 0600), 0);
  cases.push_back({"FIFO", folder_ / "fifo.nld", "cannot read ", "a FIFO, not a regular file"});
  cases.push_back({"device", "/dev/zero", "cannot read ", "a character device, not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes read = {7};
    std::string error;
    EXPECT_FALSE(ReadWholeFile(c.path, read, error));
    EXPECT_EQ(read, Bytes{7});
    EXPECT_EQ(error, std::string(c.expected) + platform::PathToUtf8(c.path) + ": " + c.reason);
  }
}

TEST_F(FileIoTest, ReadRefusesAFileOverTheLimit) {
  const fs::path path = folder_ / "big.bin";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, Bytes(100, 0xAA), error)) << error;
  Bytes read;
  EXPECT_TRUE(ReadWholeFile(path, read, error, 100)) << error;
  EXPECT_EQ(read.size(), 100u);
  read.clear();
  EXPECT_FALSE(ReadWholeFile(path, read, error, 99));
  EXPECT_TRUE(read.empty());
  EXPECT_NE(error.find("larger than 99 bytes"), std::string::npos) << error;
}

TEST_F(FileIoTest, ReadOfAFileWithoutSizeStopsAtTheLimit) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /proc, whose files report no size";
#endif
  // Files of /proc report no size and hold more than 10 bytes.
  Bytes read;
  std::string error;
  EXPECT_FALSE(ReadWholeFile("/proc/self/status", read, error, 10));
  EXPECT_NE(error.find("larger than 10 bytes"), std::string::npos) << error;
  EXPECT_TRUE(ReadWholeFile("/proc/self/status", read, error)) << error;
  EXPECT_GT(read.size(), 10u);
}

TEST_F(FileIoTest, FailedWriteKeepsTheOldContentAndCleansUp) {
  // Renaming a file over a non-empty folder fails after the temporary file is complete.
  const fs::path target = folder_ / "target";
  fs::create_directories(target / "inside");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target, Bytes{1, 2, 3}, error));
  EXPECT_EQ(error.rfind("cannot write " + platform::PathToUtf8(target) + ": ", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});
}

TEST_F(FileIoTest, WriteIntoAMissingFolderFails) {
  const fs::path path = folder_ / "no-such-folder" / "log.txt";
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(path, Bytes{1}, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(FileIoTest, ReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits; a Windows file takes its folder's access rules";
#endif
  const fs::path path = folder_ / "T4700.ini";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("[PARAM]\n"), error)) << error;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("[PARAM]\nDirForFiles=/tmp\n"), error)) << error;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace t4700
