#pragma once
// A unit on direct USB whose answers a test scripts command by command. Each
// command written queues the replies Respond gives for it; each input report
// fetch takes the next queued reply (a fetch with none queued fails). Suits
// operations whose unit streams several replies after one command.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "firmware/crc32.h"
#include "link/hid_backend.h"
#include "link/link_state.h"
#include "ops/session.h"

namespace t4700::test {

using ReplyBytes = std::vector<std::uint8_t>;

class ScriptedUnit {
 public:
  using Responder = std::function<std::vector<ReplyBytes>(const CommandBlock& command)>;

  ScriptedUnit();
  ~ScriptedUnit();
  ScriptedUnit(const ScriptedUnit&) = delete;
  ScriptedUnit& operator=(const ScriptedUnit&) = delete;

  // A backend listing one device with this product string.
  std::unique_ptr<HidBackend> MakeBackend(const std::string& product = "T-4700_CFG");

  void SetResponder(Responder responder);
  void SetWriteFails(bool fails);
  // Every command block written so far (bytes 1..63 of each report).
  std::vector<CommandBlock> Commands() const;
  void ClearCommands();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Opens the session's first listed device as a direct USB link in configuration mode.
void OpenUsbLink(Session& session);

// Reply builders: little-endian fields, zero-padded to 63 bytes.
ReplyBytes HeaderReply(std::uint8_t code, std::uint32_t length, std::uint32_t crc);
ReplyBytes StatusReply(std::uint8_t code, std::uint8_t status);
// A 0x80 block carrying data; count defaults to data.size().
ReplyBytes DataBlockReply(std::uint32_t number, const std::vector<std::uint8_t>& data, int count = -1);
// The whole of bytes as 0x80 blocks of at most blockSize bytes, numbered from 1.
std::vector<ReplyBytes> BlockStream(const std::vector<std::uint8_t>& bytes, std::size_t blockSize);

using t4700::Crc32Of;

// A new empty folder under the system's temporary folder, named after prefix
// and the running test, unique to this process.
std::filesystem::path FreshTempDir(const std::string& prefix);
std::uint32_t GetLe32(const std::uint8_t* bytes);

}  // namespace t4700::test
