#include "support/temp_folder.h"

#include <fstream>

#include "ops/file_io.h"
#include "support/scripted_unit.h"

namespace t4700::test {

void TempFolderTest::SetUp() { folder_ = FreshTempDir("t4700_"); }

void TempFolderTest::TearDown() { std::filesystem::remove_all(folder_); }

std::string TempFolderTest::In(const std::filesystem::path& name) const { return (folder_ / name).string(); }

std::string TempFolderTest::Write(const std::filesystem::path& name, std::span<const std::uint8_t> bytes) const {
  std::string error;
  EXPECT_TRUE(WriteFileAtomically(folder_ / name, bytes, error)) << error;
  return In(name);
}

std::vector<std::uint8_t> TempFolderTest::Read(const std::filesystem::path& name) const {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(folder_ / name, bytes, error)) << error;
  return bytes;
}

void IniFolderTest::SetUp() {
  TempFolderTest::SetUp();
  ini_ = In("t.ini");
  std::ofstream(ini_) << "[PARAM]\n";
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace t4700::test
