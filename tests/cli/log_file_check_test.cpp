// --log-file with the offline file checks, which run without a device session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "sim/sim_images.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;

using LogFileCheckTest = test::TempFolderTest;

// Runs an offline voice file check with --log-file and requires the log to hold exactly the lines
// printed to stdout, each with a time stamp; then a log path that cannot be opened must end as a
// usage error.
TEST_F(LogFileCheckTest, FileCheckLinesReachTheLogFile) {
  const std::string voiceFile = Write("v.bin", sim::SimVoiceFile("RU_v1.00", 500));
  const std::string logFile = In("t.log");
  const test::CliResult result = test::RunCli({"--log-file", logFile, "check-voice-file", voiceFile});
  const std::string& out = result.out;
  EXPECT_EQ(result.status, kExitOk) << out;

  std::ifstream in(logFile);
  std::string logged;
  // Each logged line is a date and time, one space, then the text; group 1 keeps the text, so the
  // rebuilt log compares with stdout line for line.
  const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*))");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
    logged += match[1].str() + "\n";
  }
  in.close();  // Windows removes no open file
  EXPECT_EQ(logged, out);
  EXPECT_FALSE(out.empty());

  // The folder "no" is never created, so opening the log fails and the error has to name the file.
  const test::CliResult bad = test::RunCli({"--log-file", In(fs::path("no") / "t.log"), "check-voice-file", voiceFile});
  EXPECT_EQ(bad.status, kExitUsage);
  EXPECT_NE(bad.err.find("t.log"), std::string::npos);
}

}  // namespace
}  // namespace t4700::cli
