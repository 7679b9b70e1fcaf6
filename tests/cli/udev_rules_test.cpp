// The udev rules shipped in packaging/: each line parses as udev reads it,
// and the rules hand the unit and the modem, by their product strings, to the
// logged-in user.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kRulesFile =
    std::filesystem::path(T4700_SOURCE_DIR) / "packaging/udev/70-t4700.rules";

struct Pair {
  std::string key;  // with its {attribute}, as written
  std::string op;
  std::string value;
};

// Splits one rule line into KEY{attr}OP"value" pairs separated by commas;
// nullopt names a line udev would reject.
std::optional<std::vector<Pair>> ParseRule(const std::string& line) {
  static const std::regex pair(R"re(\s*([A-Z_]+(?:\{[^}"]+\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*)re");
  std::vector<Pair> pairs;
  std::size_t at = 0;
  while (true) {
    std::smatch m;
    const std::string rest = line.substr(at);
    if (!std::regex_search(rest, m, pair, std::regex_constants::match_continuous)) return std::nullopt;
    pairs.push_back({m[1], m[2], m[3]});
    at += static_cast<std::size_t>(m.length(0));
    if (at == line.size()) return pairs;
    if (line[at] != ',') return std::nullopt;
    ++at;
  }
}

std::vector<std::string> RuleLines() {
  std::ifstream in(kRulesFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsComment(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

TEST(UdevRulesTest, EveryLineIsACommentOrARuleOfKnownKeysAndOperators) {
  const std::vector<std::string> lines = RuleLines();
  ASSERT_FALSE(lines.empty()) << kRulesFile;
  // Keys that only compare, and keys that only assign.
  const std::set<std::string> matchKeys = {"ACTION", "SUBSYSTEM", "SUBSYSTEMS", "KERNEL", "KERNELS", "ATTR", "ATTRS",
                                           "DRIVERS", "ENV"};
  const std::set<std::string> assignKeys = {"TAG", "MODE", "GROUP", "OWNER", "SYMLINK", "ENV", "RUN"};
  int rules = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (IsComment(line)) continue;
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    EXPECT_NE(line.back(), '\\') << "continued lines are not used";
    const std::optional<std::vector<Pair>> pairs = ParseRule(line);
    ASSERT_TRUE(pairs.has_value());
    for (const Pair& p : *pairs) {
      const std::string name = p.key.substr(0, p.key.find('{'));
      const bool compares = p.op == "==" || p.op == "!=";
      EXPECT_TRUE(compares ? matchKeys.count(name) : assignKeys.count(name)) << p.key << p.op;
    }
    ++rules;
  }
  EXPECT_EQ(rules, 3);
}

TEST(UdevRulesTest, EachDeviceOfTheToolIsHandedToTheLoggedInUserOverHidraw) {
  // As the devices report themselves; the modem pads its name to 17 characters.
  const std::vector<std::string> products = {"T-4700_CFG", "T-4700_boot", "USBQRT-3         "};
  std::vector<std::vector<Pair>> rules;
  for (const std::string& line : RuleLines()) {
    if (IsComment(line)) continue;
    std::optional<std::vector<Pair>> pairs = ParseRule(line);
    ASSERT_TRUE(pairs.has_value()) << line;
    rules.push_back(*pairs);
  }
  auto value = [](const std::vector<Pair>& rule, const std::string& key, const std::string& op) -> std::string {
    for (const Pair& p : rule) {
      if (p.key == key && p.op == op) return p.value;
    }
    return "<none>";
  };
  for (const std::string& product : products) {
    SCOPED_TRACE(product);
    int matching = 0;
    for (const std::vector<Pair>& rule : rules) {
      const std::string pattern = value(rule, "ATTRS{product}", "==");
      if (fnmatch(pattern.c_str(), product.c_str(), 0) != 0) continue;
      ++matching;
      EXPECT_EQ(value(rule, "SUBSYSTEM", "=="), "hidraw");
      EXPECT_EQ(value(rule, "TAG", "+="), "uaccess");
    }
    EXPECT_EQ(matching, 1);
  }
  // Nothing else: a keyboard or another vendor's device stays as it was.
  for (const char* other : {"USB Keyboard", "T-4700", "USBQRT-2"}) {
    for (const std::vector<Pair>& rule : rules) {
      EXPECT_NE(fnmatch(value(rule, "ATTRS{product}", "==").c_str(), other, 0), 0) << other;
    }
  }
}

// udev's own check, on machines whose udevadm has it (systemd 253 and later).
TEST(UdevRulesTest, UdevadmVerifyAcceptsTheFile) {
  if (std::system("udevadm verify --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "udevadm verify not available";
  const std::string command = "udevadm verify '" + kRulesFile.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
