#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/cli_run.h"
#include "support/firmware_fixtures.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

const char kInfoLine[] = "Устройство T-4700        SN: 00A1B2C3  ПО версии 01.04.12 boot=0\n";

class DeviceCommandsTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ini_ = In("t4700-tool.ini");
  }

  // The shared options that keep a test away from the machine's own configuration.
  std::vector<std::string> With(const std::string& simulate, std::vector<std::string> command) {
    std::vector<std::string> args{simulate, "--ini", ini_};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }

  std::string ini_;
};

TEST_F(DeviceCommandsTest, DevicesAreListedAsNamed) {
  const test::CliResult result = RunCli({"--simulate", "devices"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "T-4700_CFG\nUSBQRT-3         \n");
}

TEST_F(DeviceCommandsTest, InfoOverUsbAndRadio) {
  test::CliResult usb = RunCli(With("--simulate", {"info"}));
  EXPECT_EQ(usb.status, 0);
  EXPECT_EQ(usb.out, std::string("T-4700_CFG found\n") + kInfoLine);

  test::CliResult radio = RunCli(With("--simulate", {"--radio", "info"}));
  EXPECT_EQ(radio.status, 0);
  EXPECT_EQ(radio.out, std::string("USBQRT-3 found\nCONNECT OK\n") + kInfoLine);

  test::CliResult missing = RunCli(With("--simulate=no-unit", {"info"}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "T-4700 Not Found !\n");
}

TEST_F(DeviceCommandsTest, UnacknowledgedLeaveRadioAfterASuccessIsOneQuietLine) {
  const test::CliResult radio = RunCli(With("--simulate=leave-unheard", {"--radio", "info"}));
  EXPECT_EQ(radio.status, 0) << "the operation succeeded";
  EXPECT_EQ(radio.out, std::string("USBQRT-3 found\nCONNECT OK\n") + kInfoLine) << "no connection error banner";
  EXPECT_EQ(radio.err, "t4700: the unit did not confirm leaving radio; it may stay paired until its own timeout\n");
}

// A unit whose check never finishes; the bound of 0 s gives up at the first look.
TEST_F(DeviceCommandsTest, VoiceCheckGivesUpAtItsTimeoutWithOneLine) {
  const fs::path image = folder_ / "v.bin";
  const std::vector<std::uint8_t> voice = test::MakeVoiceFile("V1", 110);
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(voice.data()),
                                               static_cast<std::streamsize>(voice.size()));
  const std::vector<std::vector<std::string>> commands{{"check-voice"}, {"upload-voice", image.string()}};
  for (std::vector<std::string> command : commands) {
    SCOPED_TRACE(command[0]);
    command.insert(command.begin() + 1, {"--check-timeout", "0"});
    const test::CliResult result = RunCli(With("--simulate=voice-check-never-ends", command));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "t4700: " + command[0] + ": the unit's voice check did not finish within 0 s\n");
  }
}

TEST_F(DeviceCommandsTest, CalibrateSendsTheValueAndReportsTheUnitsVerdict) {
  struct Case {
    std::string simulate;
    std::vector<std::string> command;
    int status;
    std::string lastLine;
  };
  const std::vector<Case> cases = {
      {"--simulate", {"calibrate", "1200"}, 0, "ОК.\n"},
      {"--simulate", {"--radio", "calibrate", "1250"}, 0, "ОК.\n"},
      {"--simulate", {"calibrate", "65536"}, 1, "Error 7: RS_ERROR_UNKNOWN\n"},  // sent as 0 V
      {"--simulate=boot", {"calibrate", "1200"}, 1, "Устройство T-4700        SN: 00A1B2C3  ПО версии BL-02.01 boot=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    const test::CliResult result = RunCli(With(c.simulate, c.command));
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(result.out.ends_with(c.lastLine)) << result.out;
  }
}

TEST_F(DeviceCommandsTest, UsageErrors) {
  for (const std::vector<std::string>& args : {With("--simulate", {"calibrate"}), With("--simulate", {"calibrate", "12V"}),
                                               With("--simulate=no-such-knob", {"info"}),
                                               With("--simulate", {"monitor", "--seconds", "x"})}) {
    const test::CliResult result = RunCli(args);
    EXPECT_EQ(result.status, 2) << args.back();
    EXPECT_FALSE(result.err.empty());
  }
}

TEST_F(DeviceCommandsTest, MonitorListensOnTheConfiguredChannel) {
  std::ofstream(ini_) << "[PARAM]\r\nMsgChannel=7\r\n";
  const test::CliResult result = RunCli(With("--simulate=msg-channel=7,msg-period-ms=20", {"monitor", "--seconds", "1"}));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out.starts_with("System ready on CH7 ->\n")) << result.out;
  EXPECT_NE(result.out.find(" SN=00a1b2c3 "), std::string::npos) << result.out;

  const test::CliResult noModem = RunCli(With("--simulate=no-modem", {"monitor", "--seconds", "1"}));
  EXPECT_EQ(noModem.status, 1);
  EXPECT_EQ(noModem.out, "USBQRT-3 Not Found !\n");
}

TEST_F(DeviceCommandsTest, LogFileReceivesEveryLineWithItsTime) {
  const std::string logFile = (folder_ / "session.log").string();
  std::ofstream(logFile) << "earlier\n";
  const test::CliResult result = RunCli(With("--simulate", {"--log-file", logFile, "info"}));
  EXPECT_EQ(result.status, 0);
  std::ifstream in(logFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier");
  const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match, stamped));
  EXPECT_EQ(match[1], "T-4700_CFG found");
  ASSERT_TRUE(std::regex_match(lines[2], match, stamped));
  EXPECT_EQ(match[1].str() + "\n", kInfoLine);

  const test::CliResult unwritable = RunCli(With("--simulate", {"--log-file", (folder_ / "no" / "x.log").string(), "info"}));
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("x.log"), std::string::npos);
}

TEST_F(DeviceCommandsTest, HelpListsTheSimulatorKnobs) {
  const test::CliResult result = RunCli({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("--simulate"), std::string::npos);
  EXPECT_NE(result.out.find("unplug-after"), std::string::npos);
}

}  // namespace
}  // namespace t4700::cli
