#include "support/cli_run.h"

#include <gtest/gtest.h>

#include "cli/commands.h"

namespace t4700::test {

CliResult RunCli(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"t4700"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  CliResult result;
  result.status = t4700::cli::Run(static_cast<int>(argv.size()), argv.data());
  result.out = ::testing::internal::GetCapturedStdout();
  result.err = ::testing::internal::GetCapturedStderr();
  return result;
}

CliResult RunOnSimulator(std::vector<std::string> args, const std::filesystem::path& folder,
                         const std::string& knobs) {
  args.push_back(knobs.empty() ? "--simulate" : "--simulate=" + knobs);
  args.push_back("--sim-state");
  args.push_back((folder / "state").string());
  args.push_back("--ini");
  args.push_back((folder / "t.ini").string());
  return RunCli(args);
}

}  // namespace t4700::test
