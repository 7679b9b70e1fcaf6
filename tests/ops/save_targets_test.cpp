// Where a save may land: what each kind of target holds afterwards, and that
// no save replaces a link or a special file or leaves a temporary behind.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ops/file_io.h"
#include "support/scripted_unit.h"
#include "support/temp_folder.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using file_io_detail::TemporaryKind;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!', 0x00, 0xFF};

using test::ReadBytes;
using test::WriteBytes;

// Every name in folder that looks like a save's temporary.
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) names.push_back(name);
  }
  return names;
}

bool IsRoot() { return ::geteuid() == 0; }

struct TargetCase {
  const char* name;
  // Makes the target in the case's folders (a, and b for "another folder"); returns the path saved to.
  std::function<fs::path(const fs::path& a, const fs::path& b)> make;
  const char* failure;  // nullptr: the save succeeds; else a part of its error line
  std::function<void(const fs::path& a, const fs::path& b)> check;
  const char* skipReason = nullptr;  // set when the case cannot run here
};

std::vector<TargetCase> TargetCases() {
  std::vector<TargetCase> cases;
  cases.push_back({"regular file",
                   [](const fs::path& a, const fs::path&) {
                     WriteBytes(a / "t.nld", kOld);
                     fs::permissions(a / "t.nld", fs::perms::owner_read | fs::perms::owner_write);
                     return a / "t.nld";
                   },
                   nullptr,
                   [](const fs::path& a, const fs::path&) {
                     EXPECT_EQ(ReadBytes(a / "t.nld"), kNew);
                     EXPECT_EQ(fs::status(a / "t.nld").permissions() & fs::perms::all,
                               fs::perms::owner_read | fs::perms::owner_write);
                   }});
  cases.push_back({"missing file", [](const fs::path& a, const fs::path&) { return a / "t.nld"; }, nullptr,
                   [](const fs::path& a, const fs::path&) { EXPECT_EQ(ReadBytes(a / "t.nld"), kNew); }});
  cases.push_back({"link to a file in another folder",
                   [](const fs::path& a, const fs::path& b) {
                     WriteBytes(b / "unit.nld", kOld);
                     fs::create_symlink("../b/unit.nld", a / "current.nld");
                     return a / "current.nld";
                   },
                   nullptr,
                   [](const fs::path& a, const fs::path& b) {
                     EXPECT_TRUE(fs::is_symlink(a / "current.nld"));
                     EXPECT_EQ(ReadBytes(b / "unit.nld"), kNew);
                   }});
  cases.push_back({"link to a link to a file",
                   [](const fs::path& a, const fs::path& b) {
                     WriteBytes(b / "unit.nld", kOld);
                     fs::create_symlink(b / "unit.nld", b / "latest.nld");
                     fs::create_symlink(b / "latest.nld", a / "current.nld");
                     return a / "current.nld";
                   },
                   nullptr,
                   [](const fs::path& a, const fs::path& b) {
                     EXPECT_TRUE(fs::is_symlink(a / "current.nld"));
                     EXPECT_TRUE(fs::is_symlink(b / "latest.nld"));
                     EXPECT_EQ(ReadBytes(b / "unit.nld"), kNew);
                   }});
  cases.push_back({"dangling link",
                   [](const fs::path& a, const fs::path& b) {
                     fs::create_symlink(b / "new.nld", a / "current.nld");
                     return a / "current.nld";
                   },
                   nullptr,
                   [](const fs::path& a, const fs::path& b) {
                     EXPECT_TRUE(fs::is_symlink(a / "current.nld"));
                     EXPECT_EQ(ReadBytes(b / "new.nld"), kNew);
                   }});
  cases.push_back({"link loop",
                   [](const fs::path& a, const fs::path&) {
                     fs::create_symlink(a / "y.nld", a / "x.nld");
                     fs::create_symlink(a / "x.nld", a / "y.nld");
                     return a / "x.nld";
                   },
                   "Too many levels of symbolic links",
                   [](const fs::path& a, const fs::path&) { EXPECT_TRUE(fs::is_symlink(a / "x.nld")); }});
  cases.push_back({"FIFO nobody reads",
                   [](const fs::path& a, const fs::path&) {
                     EXPECT_EQ(::mkfifo((a / "fifo").c_str(), 0600), 0);
                     return a / "fifo";
                   },
                   "no process reads from this FIFO",
                   [](const fs::path& a, const fs::path&) { EXPECT_TRUE(fs::is_fifo(a / "fifo")); }});
  cases.push_back({"socket",
                   [](const fs::path& a, const fs::path&) {
                     const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     const std::string path = (a / "sock").string();
                     std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
                     EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                     ::close(fd);
                     return a / "sock";
                   },
                   "a socket, not a regular file",
                   [](const fs::path& a, const fs::path&) { EXPECT_TRUE(fs::is_socket(a / "sock")); }});
  // Copies of /dev/full and /dev/null: written directly, never replaced.
  const char* noDevices = IsRoot() ? nullptr : "making device nodes needs root";
  cases.push_back({"full device",
                   [](const fs::path& a, const fs::path&) {
                     EXPECT_EQ(::mknod((a / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
                     return a / "full";
                   },
                   "No space left on device",
                   [](const fs::path& a, const fs::path&) { EXPECT_TRUE(fs::is_character_file(a / "full")); },
                   noDevices});
  cases.push_back({"null device",
                   [](const fs::path& a, const fs::path&) {
                     EXPECT_EQ(::mknod((a / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                     return a / "null";
                   },
                   nullptr,
                   [](const fs::path& a, const fs::path&) { EXPECT_TRUE(fs::is_character_file(a / "null")); },
                   noDevices});
  // A folder that takes no new file, even from root.
  cases.push_back({"file in /proc", [](const fs::path&, const fs::path&) { return fs::path("/proc/version"); },
                   "the folder /proc cannot take a new file",
                   [](const fs::path&, const fs::path&) { EXPECT_TRUE(fs::is_regular_file("/proc/version")); }});
  cases.push_back({"read-only folder",
                   [](const fs::path& a, const fs::path&) {
                     WriteBytes(a / "t.nld", kOld);
                     fs::permissions(a, fs::perms::owner_read | fs::perms::owner_exec);
                     return a / "t.nld";
                   },
                   "cannot take a new file (Permission denied)",
                   [](const fs::path& a, const fs::path&) {
                     EXPECT_EQ(ReadBytes(a / "t.nld"), kOld);
                     fs::permissions(a, fs::perms::owner_all);
                   },
                   IsRoot() ? "root writes into a read-only folder" : nullptr});
  cases.push_back({"folder", [](const fs::path& a, const fs::path&) {
                     fs::create_directories(a / "t.nld" / "inside");
                     return a / "t.nld";
                   },
                   "Is a directory",
                   [](const fs::path& a, const fs::path&) { EXPECT_TRUE(fs::is_directory(a / "t.nld" / "inside")); }});
  return cases;
}

class SaveTargetsTest : public ::testing::TestWithParam<TemporaryKind> {
 protected:
  void SetUp() override { root_ = test::FreshTempDir("t4700_save_targets_"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_P(SaveTargetsTest, EachTargetEndsAsExpected) {
  int caseNumber = 0;
  for (const TargetCase& c : TargetCases()) {
    SCOPED_TRACE(c.name);
    if (c.skipReason != nullptr) {
      std::cout << "[ skipped  ] " << c.name << ": " << c.skipReason << '\n';
      continue;
    }
    const fs::path a = root_ / std::to_string(caseNumber) / "a";
    const fs::path b = root_ / std::to_string(caseNumber++) / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    const fs::path target = c.make(a, b);
    std::string error;
    const bool saved = file_io_detail::WriteFileAtomically(target, kNew, error, GetParam());
    if (c.failure == nullptr) {
      EXPECT_TRUE(saved) << error;
    } else {
      EXPECT_FALSE(saved);
      EXPECT_EQ(error.rfind("cannot write " + target.string() + ": ", 0), 0u) << error;
      EXPECT_NE(error.find(c.failure), std::string::npos) << error;
    }
    c.check(a, b);
    EXPECT_EQ(Temporaries(a), std::vector<std::string>{});
    EXPECT_EQ(Temporaries(b), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(BothTemporaries, SaveTargetsTest,
                         ::testing::Values(TemporaryKind::Anonymous, TemporaryKind::Named),
                         [](const auto& param) {
                           return param.param == TemporaryKind::Anonymous ? "Unnamed" : "Named";
                         });

TEST(SaveTemporariesTest, NamesCarryTheOwnerAndStayValidNames) {
  using file_io_detail::TemporaryOwner;
  using file_io_detail::TemporaryPrefix;
  EXPECT_EQ(TemporaryPrefix("t.nld"), ".t.nld.tmp-");
  EXPECT_EQ(TemporaryOwner(".t.nld.tmp-4242-0a1b2c3d", "t.nld"), 4242);
  const std::string longName(250, 'x');
  EXPECT_LE(TemporaryPrefix(longName).size() + 20 + 9, 255u);
  EXPECT_EQ(TemporaryOwner(TemporaryPrefix(longName) + "17-0a1b2c3d", longName), 17);
  for (const char* other : {".t.nld.tmp-4242-0a1b2c3", ".t.nld.tmp-4242-0a1b2c3X", ".t.nld.tmp--0a1b2c3d",
                            ".t.nld.tmp-0a1b2c3d", ".u.nld.tmp-4242-0a1b2c3d", ".t.nld.tmp-x2-0a1b2c3d", "t.nld"}) {
    EXPECT_EQ(TemporaryOwner(other, "t.nld"), 0) << other;
  }
}

TEST(SaveTemporariesTest, ASaveRemovesTheTemporariesOfDeadSavesOfTheSameFile) {
  const fs::path folder = test::FreshTempDir("t4700_stale_tmp_");
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  const std::vector<std::string> staleOfT = {".t.nld.tmp-" + dead + "-0123abcd"};
  const std::vector<std::string> kept = {".t.nld.tmp-1-0123abcd",                 // a living process
                                         ".u.nld.tmp-" + dead + "-0123abcd",      // another file's
                                         ".t.nld.tmp-" + std::to_string(::getpid()) + "-0123abcd"};  // ours
  for (const auto& name : staleOfT) WriteBytes(folder / name, kOld);
  for (const auto& name : kept) WriteBytes(folder / name, kOld);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(folder / "t.nld", kNew, error)) << error;
  for (const auto& name : staleOfT) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace t4700
