#include "support/scripted_unit.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <random>

#include <gtest/gtest.h>

#include "firmware/crc32.h"

namespace t4700::test {

struct ScriptedUnit::State {
  mutable std::mutex mutex;
  std::condition_variable cancelled;
  Responder responder;
  bool writeFails = false;
  std::vector<CommandBlock> commands;
  std::deque<ReplyBytes> replies;
};

namespace {

class ScriptedDevice : public HidDevice {
 public:
  explicit ScriptedDevice(std::shared_ptr<ScriptedUnit::State> state) : state_(std::move(state)) {}

  HidAccess Access() const override { return HidAccess::ReadWrite; }
  std::size_t InputReportLength() const override { return kReportSize; }
  std::size_t OutputReportLength() const override { return kReportSize; }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    CommandBlock command{};
    std::copy_n(data + 1, std::min(length - 1, command.size()), command.begin());
    ScriptedUnit::Responder responder;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->writeFails) return false;
      state_->commands.push_back(command);
      responder = state_->responder;
    }
    if (!responder) return true;
    std::vector<ReplyBytes> replies = responder(command);
    std::lock_guard lock(state_->mutex);
    for (ReplyBytes& reply : replies) state_->replies.push_back(std::move(reply));
    return true;
  }

  bool GetInputReport(std::uint8_t* data, std::size_t length) override {
    std::lock_guard lock(state_->mutex);
    if (state_->replies.empty()) return false;
    const ReplyBytes reply = std::move(state_->replies.front());
    state_->replies.pop_front();
    std::fill_n(data + 1, length - 1, 0);
    std::copy_n(reply.begin(), std::min(reply.size(), length - 1), data + 1);
    return true;
  }

  ReadStatus Read(std::uint8_t*, std::size_t, std::size_t*) override {
    std::unique_lock lock(state_->mutex);
    state_->cancelled.wait(lock, [this] { return readCancelled_; });
    return ReadStatus::Cancelled;
  }

  void CancelRead() override {
    std::lock_guard lock(state_->mutex);
    readCancelled_ = true;
    state_->cancelled.notify_all();
  }

 private:
  std::shared_ptr<ScriptedUnit::State> state_;
  bool readCancelled_ = false;  // guarded by state_->mutex
};

class ScriptedBackend : public HidBackend {
 public:
  ScriptedBackend(std::shared_ptr<ScriptedUnit::State> state, std::string product)
      : state_(std::move(state)), product_(std::move(product)) {}

  std::vector<HidDeviceInfo> Enumerate() override { return {HidDeviceInfo{"scripted", product_}}; }
  std::unique_ptr<HidDevice> Open(const std::string&, std::string*) override {
    return std::make_unique<ScriptedDevice>(state_);
  }

 private:
  std::shared_ptr<ScriptedUnit::State> state_;
  std::string product_;
};

ReplyBytes Padded(ReplyBytes bytes) {
  bytes.resize(kCommandBlockSize, 0);
  return bytes;
}

void PutLe32(ReplyBytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

ScriptedUnit::ScriptedUnit() : state_(std::make_shared<State>()) {}
ScriptedUnit::~ScriptedUnit() = default;

std::unique_ptr<HidBackend> ScriptedUnit::MakeBackend(const std::string& product) {
  return std::make_unique<ScriptedBackend>(state_, product);
}

void ScriptedUnit::SetResponder(Responder responder) {
  std::lock_guard lock(state_->mutex);
  state_->responder = std::move(responder);
}

void ScriptedUnit::SetWriteFails(bool fails) {
  std::lock_guard lock(state_->mutex);
  state_->writeFails = fails;
}

std::vector<CommandBlock> ScriptedUnit::Commands() const {
  std::lock_guard lock(state_->mutex);
  return state_->commands;
}

void ScriptedUnit::ClearCommands() {
  std::lock_guard lock(state_->mutex);
  state_->commands.clear();
}

void OpenUsbLink(Session& session) {
  THidLink& hid = session.link.HidLink1();
  hid.RefreshDeviceList();
  hid.SetDeviceIndex(0);
  hid.SetActive(true);
  session.link.State().UsbConnected = true;
  session.link.State().ConfigMode = true;
}

ReplyBytes HeaderReply(std::uint8_t code, std::uint32_t length, std::uint32_t crc) {
  ReplyBytes reply = Padded({code});
  PutLe32(reply, 1, length);
  PutLe32(reply, 5, crc);
  return reply;
}

ReplyBytes StatusReply(std::uint8_t code, std::uint8_t status) { return Padded({code, status}); }

ReplyBytes DataBlockReply(std::uint32_t number, const std::vector<std::uint8_t>& data, int count) {
  ReplyBytes reply = Padded({0x80});
  PutLe32(reply, 1, number);
  reply[5] = static_cast<std::uint8_t>(count < 0 ? static_cast<int>(data.size()) : count);
  std::copy_n(data.begin(), std::min(data.size(), reply.size() - 6), reply.begin() + 6);
  return reply;
}

std::vector<ReplyBytes> BlockStream(const std::vector<std::uint8_t>& bytes, std::size_t blockSize) {
  std::vector<ReplyBytes> blocks;
  std::uint32_t number = 1;
  for (std::size_t offset = 0; offset < bytes.size(); offset += blockSize, ++number) {
    const std::size_t count = std::min(blockSize, bytes.size() - offset);
    blocks.push_back(DataBlockReply(number, {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)}));
  }
  return blocks;
}

std::filesystem::path FreshTempDir(const std::string& prefix) {
  std::string name = prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::uint32_t GetLe32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace t4700::test
