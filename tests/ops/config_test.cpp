/*
 * Tests the program's INI file and its per-user folders. They check where the file lives and when
 * it moves to the user's config folder, and how LoadConfig reads DirForFiles, MsgChannel and
 * Monitoring2400 or falls back to defaults. They also check that SaveDirForFilesIfChanged rewrites
 * that one key while keeping the file's other bytes, line ends and encoding, and where DataLog
 * files and table backups go when the program folder cannot be written. Each ConfigTest works in a
 * freshly created temporary folder that TearDown removes. Environment variables are changed only
 * for a scope, through ScopedVariable or an explicit restore, so later tests see the old values.
 */
#include "ops/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "ops/ini_file.h"
#include "ops/table_backup.h"
#include "platform/utf8_path.h"

namespace t4700 {
namespace {

namespace fs = std::filesystem;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number in the name keeps separate runs from sharing a folder.
    folder_ = fs::temp_directory_path() / ("t4700-config-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    ini_ = (folder_ / "t4700-tool.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  void WriteIni(const std::string& bytes) const {
    // Binary mode writes the bytes exactly, so \r\n and non-UTF-8 bytes reach the parser as given.
    std::ofstream(ini_, std::ios::binary) << bytes;
  }
  std::string ReadIni() const {
    std::ifstream in(ini_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // What DirForFiles must be whenever the file does not set it.
  const std::string programFolder_ = "/opt/t4700";
  fs::path folder_;
  std::string ini_;
};

TEST(ConfigPaths, IniNameFollowsTheProgramFile) {
  // A name without an extension gets .ini appended, and one with an extension has it replaced. The
  // dot in the folder name v1.2 is not taken for an extension.
  EXPECT_EQ(IniPathForProgram("/opt/t4700/t4700-tool"), "/opt/t4700/t4700-tool.ini");
  EXPECT_EQ(IniPathForProgram("/opt/v1.2/tool.exe"), "/opt/v1.2/tool.ini");
  EXPECT_EQ(ProgramFolderOf("/opt/t4700/t4700-tool"), "/opt/t4700");
}

TEST_F(ConfigTest, IniMovesToTheUserFolderOnlyWhenTheProgramFolderIsOutOfReach) {
#ifdef _WIN32
  GTEST_SKIP() << "moves the user folder with XDG_CONFIG_HOME; Windows takes it from %APPDATA%";
#else
  // The fixture's folder exists and can be written, so the path comes back unchanged.
  EXPECT_EQ(WritableIniPath(ini_), ini_);  // a folder we may write

  const fs::path userConfig = folder_ / "config";
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", userConfig.c_str(), 1);
  // The folder named gone does not exist, so the file moves to XDG_CONFIG_HOME/t4700, and that
  // folder is created on the way.
  const std::string moved = WritableIniPath((folder_ / "gone" / "t4700-tool.ini").string());
  // The variable is restored right after the call, before any check runs.
  if (oldXdg != nullptr) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(moved, (userConfig / "t4700" / "t4700-tool.ini").string());
  EXPECT_TRUE(fs::is_directory(userConfig / "t4700"));
#endif
}

TEST_F(ConfigTest, MissingFileGivesTheDefaults) {
  const AppConfig config = LoadConfig(ini_, programFolder_);
  EXPECT_EQ(config.DirForFiles, programFolder_);
  EXPECT_EQ(config.MsgChannelValue, 5);
  EXPECT_FALSE(config.MonitoringMenuVisible);
}

TEST_F(ConfigTest, UnreadableFileGivesTheDefaults) {
  // A directory with the file's name cannot be read as a file.
  fs::create_directory(ini_);  // a folder where the file should be
  const AppConfig config = LoadConfig(ini_, programFolder_);
  EXPECT_EQ(config.DirForFiles, programFolder_);
  EXPECT_EQ(config.MsgChannelValue, 5);
}

TEST_F(ConfigTest, ReadsTheThreeKeysAsWindowsWould) {
  struct Case {
    const char* name;
    std::string file;
    std::string dir;
    int channel;
    bool monitoring;
  };
  // Only the channel's low byte counts: 300 becomes 300 - 256 = 44, and -1 becomes 255. Hex may be
  // written with 0x or $. A value that is not wholly a number, such as abc or 1x, gives the
  // default. In the 1251 case the expected path is the same text in UTF-8.
  const Case cases[] = {
      {"crlf", "[PARAM]\r\nDirForFiles=C:\\Files\r\nMsgChannel=7\r\nMonitoring2400=1\r\n", "C:\\Files", 7, true},
      {"low byte of channel", "[PARAM]\nMsgChannel=300\n", programFolder_, 44, false},
      {"negative channel", "[PARAM]\nMsgChannel=-1\n", programFolder_, 255, false},
      {"hex values", "[PARAM]\nMsgChannel=0x10\nMonitoring2400=$2\n", programFolder_, 16, true},
      {"monitoring zero hides", "[PARAM]\nMonitoring2400=0\n", programFolder_, 5, false},
      {"not a number gives the default", "[PARAM]\nMsgChannel=abc\nMonitoring2400=1x\n", programFolder_, 5, false},
      {"letter case and blanks", "[ param ]\n  dirforfiles =  /home/u/tables  \nMSGCHANNEL = 9\n", "/home/u/tables", 9,
       false},
      {"quotes are removed", "[PARAM]\nDirForFiles=\"/with space/\"\n", "/with space/", 5, false},
      {"comments and other sections", "; DirForFiles=/no\n[OTHER]\nDirForFiles=/no\n[PARAM]\n;MsgChannel=8\n",
       programFolder_, 5, false},
      {"first key wins", "[PARAM]\nMsgChannel=11\nMsgChannel=12\n", programFolder_, 11, false},
      {"key in a later repeat of the section is not seen", "[PARAM]\n[X]\n[PARAM]\nMsgChannel=12\n", programFolder_,
       5, false},
      {"utf-8 byte order mark", "\xEF\xBB\xBF[PARAM]\nMsgChannel=6\n", programFolder_, 6, false},
      {"no line end at the end", "[PARAM]\nMsgChannel=8", programFolder_, 8, false},
      {"windows-1251 path", "[PARAM]\r\nDirForFiles=C:\\\xCF\xF0\xEE\xF8\xE8\xE2\xEA\xE8\r\n",
       "C:\\Прошивки", 5, false},
      {"utf-8 path", "[PARAM]\nDirForFiles=/home/u/Прошивки\n", "/home/u/Прошивки", 5, false},
  };
  // SCOPED_TRACE names the case in any failure. The same ini_ file is overwritten for each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.file);
    const AppConfig config = LoadConfig(ini_, programFolder_);
    EXPECT_EQ(config.DirForFiles, c.dir);
    EXPECT_EQ(config.MsgChannelValue, c.channel);
    EXPECT_EQ(config.MonitoringMenuVisible, c.monitoring);
  }
}

TEST_F(ConfigTest, UnchangedDirForFilesLeavesTheFileUntouched) {
  const std::string original = "[PARAM]\r\nDirForFiles=/data\r\nMsgChannel=7\r\n";
  WriteIni(original);
  // The stamp is set an hour back so that a rewrite, which stamps the current time, cannot go
  // unseen within the clock's resolution.
  const auto stamp = fs::last_write_time(ini_) - std::chrono::hours(1);
  fs::last_write_time(ini_, stamp);

  const ConfigSaveResult result = SaveDirForFilesIfChanged(ini_, programFolder_, "/data");
  EXPECT_FALSE(result.written);
  EXPECT_FALSE(result.fileError);
  EXPECT_EQ(ReadIni(), original);
  EXPECT_EQ(fs::last_write_time(ini_), stamp);
}

TEST_F(ConfigTest, MissingFileIsCreatedOnlyWhenTheFolderChanged) {
  // Saving the default folder when no file exists must create nothing.
  EXPECT_FALSE(SaveDirForFilesIfChanged(ini_, programFolder_, programFolder_).written);
  EXPECT_FALSE(fs::exists(ini_));

  const ConfigSaveResult result = SaveDirForFilesIfChanged(ini_, programFolder_, "/data/Таблицы");
  EXPECT_TRUE(result.written);
  // A newly created file uses \r\n line ends and holds only the [PARAM] section with this key.
  EXPECT_EQ(ReadIni(), "[PARAM]\r\nDirForFiles=/data/Таблицы\r\n");
  EXPECT_EQ(LoadConfig(ini_, programFolder_).DirForFiles, "/data/Таблицы");
}

TEST_F(ConfigTest, ChangedFolderRewritesThatKeyAlone) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Line ends follow the file, and a last line without one gets \n before an added section. The
  // blanks around the old key and value are not kept. A new key goes after the last line of its
  // section but before the blank line that ends it.
  const Case cases[] = {
      {"key replaced in place, crlf kept",
       "; settings\r\n[PARAM]\r\nMsgChannel=7\r\n DirForFiles = /old \r\nMonitoring2400=1\r\n[X]\r\na=b\r\n",
       "; settings\r\n[PARAM]\r\nMsgChannel=7\r\nDirForFiles=/new\r\nMonitoring2400=1\r\n[X]\r\na=b\r\n"},
      {"key added at the end of its section", "[PARAM]\nMsgChannel=7\n\n[X]\na=b\n",
       "[PARAM]\nMsgChannel=7\nDirForFiles=/new\n\n[X]\na=b\n"},
      {"section added at the end", "[X]\na=b", "[X]\na=b\n[PARAM]\nDirForFiles=/new\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[PARAM]\r\nDirForFiles=/old\r\n",
       "\xEF\xBB\xBF[PARAM]\r\nDirForFiles=/new\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.before);
    const ConfigSaveResult result = SaveDirForFilesIfChanged(ini_, programFolder_, "/new");
    EXPECT_TRUE(result.written);
    EXPECT_FALSE(result.fileError);
    EXPECT_EQ(ReadIni(), c.after);
  }
}

TEST_F(ConfigTest, Windows1251FileStaysInItsEncoding) {
  // "Комментарий" in 1251 on the first line must survive byte for byte.
  const std::string comment = "; \xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\r\n";
  WriteIni(comment + "[PARAM]\r\nDirForFiles=C:\\\xD1\xF2\xE0\xF0\xFB\xE5\r\n");
  // The new folder is written in the file's 1251 encoding and read back as UTF-8. The comment line
  // stays byte for byte.
  EXPECT_TRUE(SaveDirForFilesIfChanged(ini_, programFolder_, "D:\\Новые").written);
  EXPECT_EQ(ReadIni(), comment + "[PARAM]\r\nDirForFiles=D:\\\xCD\xEE\xE2\xFB\xE5\r\n");
  EXPECT_EQ(LoadConfig(ini_, programFolder_).DirForFiles, "D:\\Новые");
}

TEST_F(ConfigTest, Windows1251FileBecomesUtf8WhenTheFolderNeedsIt) {
  WriteIni("; \xCA\xEE\xEC\r\n[PARAM]\r\nDirForFiles=C:\\old\r\n");
  // This folder has characters the 1251 file cannot hold, so the whole file, comment included, is
  // rewritten as UTF-8.
  EXPECT_TRUE(SaveDirForFilesIfChanged(ini_, programFolder_, "/data/日本").written);
  EXPECT_EQ(ReadIni(), "; Ком\r\n[PARAM]\r\nDirForFiles=/data/日本\r\n");
}

TEST_F(ConfigTest, UnreadableFileIsReportedAndNotReplaced) {
  // The file cannot be read, so the save must report an error naming the path instead of writing
  // over it.
  fs::create_directory(ini_);
  const ConfigSaveResult result = SaveDirForFilesIfChanged(ini_, programFolder_, "/new");
  EXPECT_FALSE(result.written);
  ASSERT_TRUE(result.fileError);
  EXPECT_EQ(result.fileError->file, ini_);
  EXPECT_NE(result.fileError->message.find(ini_), std::string::npos);
  EXPECT_TRUE(fs::is_directory(ini_));
}

TEST_F(ConfigTest, WriteIntoMissingFolderIsReported) {
  // The parent folder does not exist, so the write has to fail.
  const std::string badIni = (folder_ / "absent" / "t.ini").string();
  const ConfigSaveResult result = SaveDirForFilesIfChanged(badIni, programFolder_, "/new");
  EXPECT_FALSE(result.written);
  ASSERT_TRUE(result.fileError);
  EXPECT_NE(result.fileError->message.find(badIni), std::string::npos);
}

// Sets an environment variable (nullptr: removes it) until the end of the scope.
class ScopedVariable {
 public:
  // name_ keeps the caller's pointer, so the name must outlive the object. The old value is copied
  // at once, because a later setenv may change the storage that getenv pointed to.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  // Puts back the saved value, or removes the variable if it was not set before.
  ~ScopedVariable() { Set(saved_ ? saved_->c_str() : nullptr); }
  // Copies are deleted so that only one object restores the variable.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
#ifdef _WIN32
    // Wide, so that the program's _wgetenv sees it; an empty value removes it.
    _wputenv_s(platform::PathFromUtf8(name_).c_str(), value ? platform::PathFromUtf8(value).c_str() : L"");
#else
    if (value != nullptr) setenv(name_, value, 1); else unsetenv(name_);
#endif
  }
  const char* name_;
  std::optional<std::string> saved_;
};

// An installed program's folder cannot be written: DataLog files go to the
// user's data folder instead ($XDG_DATA_HOME, else ~/.local/share; Windows:
// %LOCALAPPDATA%), and so do table backups that have nowhere else to go.
TEST_F(ConfigTest, DataLogAndBackupsFallBackToTheUserDataFolder) {
  // A folder that can be written is used for DataLog files as it is.
  EXPECT_EQ(DataLogFolder(platform::PathToUtf8(folder_)), platform::PathToUtf8(folder_));

  struct Case {
    const char* name;
    const char* dataHome;  // nullptr: unset
    fs::path expected;     // the user's data folder
  };
  const fs::path home = folder_ / "home";
  // A non-ASCII folder name checks that the user data path survives conversion to and from UTF-8.
  const fs::path data = folder_ / platform::PathFromUtf8("Данные");
  // Must live for the whole test, because the cases hold its c_str pointer.
  const std::string dataText = platform::PathToUtf8(data);
#ifdef _WIN32
  const char* dataHomeVariable = "LOCALAPPDATA";
  const Case cases[] = {{"LOCALAPPDATA", dataText.c_str(), data}};
#else
  const char* dataHomeVariable = "XDG_DATA_HOME";
  // An unset, empty or relative XDG_DATA_HOME is ignored, so the last three cases fall back to
  // HOME/.local/share.
  const Case cases[] = {
      {"XDG_DATA_HOME", dataText.c_str(), data},
      {"HOME only", nullptr, home / ".local" / "share"},
      {"empty XDG_DATA_HOME", "", home / ".local" / "share"},
      {"relative XDG_DATA_HOME", "data", home / ".local" / "share"},
  };
#endif
  // Set once for all cases, so every fallback resolves under folder_/home.
  const ScopedVariable homeVariable("HOME", platform::PathToUtf8(home).c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case and restored at the end of that loop pass; nullptr removes the variable.
    const ScopedVariable dataHome(dataHomeVariable, c.dataHome);
    const std::string chosen = DataLogFolder(platform::PathToUtf8(folder_ / "read-only-bin"));  // absent: not writable
    EXPECT_EQ(chosen, platform::PathToUtf8(c.expected / "t4700" / "datalog"));
    // The chosen folder must be created, not just named.
    EXPECT_TRUE(fs::is_directory(c.expected / "t4700" / "datalog"));
    // Backups use the same user data folder, under backups instead of datalog.
    EXPECT_EQ(UserBackupFolder(), platform::PathToUtf8(c.expected / "t4700" / "backups"));
  }
}

TEST(IniFile, EncodingFollowsTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    IniFile::Encoding encoding;
  };
  // Text counts as UTF-8 only when every sequence in it is valid, four-byte ones included. An
  // overlong form, an encoded surrogate or a sequence cut off at the end makes the file 1251.
  const Case cases[] = {
      {"ascii", "[PARAM]\na=b\n", IniFile::Encoding::Utf8},
      {"utf-8 text", "[PARAM]\na=Прошивки, €, 𝄞\n", IniFile::Encoding::Utf8},
      {"1251 text", "a=\xCF\xF0\n", IniFile::Encoding::Cp1251},
      {"overlong form", "a=\xC0\x80\n", IniFile::Encoding::Cp1251},
      {"surrogate", "a=\xED\xA0\x80\n", IniFile::Encoding::Cp1251},
      {"truncated at the end", "a=\xE2\x82", IniFile::Encoding::Cp1251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parse decides the encoding from the bytes alone.
    EXPECT_EQ(IniFile::Parse(c.bytes).encoding(), c.encoding);
  }
}

}  // namespace
}  // namespace t4700
