// --log-file with the offline file checks, which run without a device session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ops/file_io.h"
#include "sim/sim_images.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;

TEST(LogFileCheckTest, FileCheckLinesReachTheLogFile) {
  const fs::path folder = fs::temp_directory_path() / ("t4700-logcheck-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(folder / "v.bin", sim::SimVoiceFile("RU_v1.00", 500), error)) << error;
  const std::string logFile = (folder / "t.log").string();
  const std::string voiceFile = (folder / "v.bin").string();
  const char* argv[] = {"t4700", "--log-file", logFile.c_str(), "check-voice-file", voiceFile.c_str()};
  ::testing::internal::CaptureStdout();
  const int status = t4700::cli::Run(5, argv);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, kExitOk) << out;

  std::ifstream in(logFile);
  std::string logged;
  const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*))");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
    logged += match[1].str() + "\n";
  }
  in.close();  // Windows removes no open file
  EXPECT_EQ(logged, out);
  EXPECT_FALSE(out.empty());

  const std::string badLog = (folder / "no" / "t.log").string();
  const char* badArgv[] = {"t4700", "--log-file", badLog.c_str(), "check-voice-file", voiceFile.c_str()};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t4700::cli::Run(5, badArgv), kExitUsage);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("t.log"), std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace t4700::cli
