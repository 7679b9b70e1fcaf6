#pragma once
// A fixture that gives each test a fresh empty folder of its own under the
// system's temporary folder and removes it after the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace t4700::test {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of name in the folder, as the command line takes it.
  std::string In(const std::filesystem::path& name) const;
  // Writes bytes to name in the folder; returns its path.
  std::string Write(const std::filesystem::path& name, std::span<const std::uint8_t> bytes) const;
  // The bytes of name in the folder; an absolute path is read as it is.
  std::vector<std::uint8_t> Read(const std::filesystem::path& name) const;

  std::filesystem::path folder_;
};

// The folder with an ini file of the test's own in it, "[PARAM]" alone, so
// that the machine's configuration does not count.
class IniFolderTest : public TempFolderTest {
 protected:
  void SetUp() override;

  std::string ini_;
};

// A file's bytes and a file written by plain streams, for the tests of the
// saving code, whose own fixtures must not go through it. A file that cannot
// be read gives no bytes.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace t4700::test
