#pragma once
// Runs the t4700 command line in-process and captures what it prints.
#include <filesystem>
#include <string>
#include <vector>

namespace t4700::test {

struct CliResult {
  int status = 0;
  std::string out;
  std::string err;
};

// args without the program name, e.g. {"--simulate", "info"}.
CliResult RunCli(const std::vector<std::string>& args);

// `t4700 ARGS --simulate[=KNOBS] --sim-state FOLDER/state --ini FOLDER/t.ini`:
// the simulated unit keeps its memory in folder between runs, and the
// machine's own configuration does not count.
CliResult RunOnSimulator(std::vector<std::string> args, const std::filesystem::path& folder,
                         const std::string& knobs = "");

}  // namespace t4700::test
