// Boot mode and the main firmware upload: start command with the loader
// words, numbered image blocks, end of upload, and the unit's flash check.
#include <algorithm>
#include <chrono>
#include <span>
#include <string>

#include "firmware/pld_package.h"
#include "link/reply.h"
#include "ops/file_io.h"
#include "ops/firmware_check_lines.h"
#include "ops/op_support.h"
#include "ops/operations.h"
#include "ops/upload_support.h"

namespace t4700 {
namespace {

using namespace ops_detail;


// Loader words in the order the unit's loader takes them, then the first
// twelve characters of the target device name.
void BuildStartCommand(CommandBlock& block, std::span<const std::uint8_t> package) {
  block[0] = command::kStartFirmwareUpload;
  std::uint8_t* words = &block[kFirmwareStartWordsOffset];
  WriteU32Le(words, PldLoaderWord(package, 44));
  WriteU32Le(words + 4, PldLoaderWord(package, 40));
  WriteU32Le(words + 8, PldLoaderWord(package, 32));
  WriteU32Le(words + 12, PldLoaderWord(package, 36));
  std::copy_n(package.begin() + kPldDeviceOffset, kFirmwareStartDeviceLength,
              block.begin() + kFirmwareStartDeviceOffset);
}

int UploadCheckedPackage(Session& session, std::span<const std::uint8_t> package,
                         std::chrono::system_clock::time_point started) {
  DeviceLink& link = session.link;
  Host& host = session.host;
  const ReplyBufferType& reply = link.ReplyBuffer();
  const std::size_t blockSize = UploadBlockSize(link.State());

  CommandBlock block{};
  BuildStartCommand(block, package);
  if (link.SendCommand(block) != 0 || link.WaitReply() != 0) return kOpFailed;
  host.Log("");
  host.Log("Проверка готовности устройства...");
  ShowReply(host, link.State(), reply);
  if (reply[0] != reply::kStartFirmwareUpload) {
    host.Log("Устройство не поддерживает команду.");
    return kOpFailed;
  }
  if (reply[kStatusOffset] != 0) return kOpFailed;

  const std::span<const std::uint8_t> image = package.subspan(kPldHeaderSize);
  SetTransferProgressRange(host, 1, image.size() / blockSize);
  host.SetProgressPosition(ProgressBarId::Transfer, 1);
  if (SendDataBlocks(session, block, image, BlockRunOptions{blockSize, false}) != BlockRunEnd::Done) {
    return kOpFailed;
  }
  bool accepted = false;
  if (!EndUploadAndReport(session, block, &accepted)) return kOpFailed;

  block[0] = command::kCheckFlashCrc;
  if (link.SendCommand(block) != 0 || link.WaitReply() != 0) return kOpFailed;
  host.Log("");
  host.Log("Провека внутренней CRC32...");
  ShowReply(host, link.State(), reply);
  const bool flashGood = reply[0] == reply::kFlashCheck && reply[kStatusOffset] == 0;
  LogUploadEnd(host, started);
  return accepted && flashGood ? kOpOk : kOpFailed;
}

}  // namespace

int GotoBoot(Session& session) {
  const LinkState& state = session.link.State();
  std::uint8_t code = 0;
  if (state.RadioConnected) {
    code = command::kEnterBootFromRadio;
  } else if (state.UsbConnected) {
    code = command::kEnterBootFromUsb;
  } else {
    return kOpFailed;
  }
  OperationFrame frame(session);
  frame.KeepOff();  // the unit restarts into its loader: a new connect follows
  CommandBlock request{};
  request[0] = code;
  const int sent = session.link.SendCommand(request);
  session.host.EnableMenus(false);
  session.host.Log("После перезагрузки блока ВЫПОЛНИТЕ НОВОЕ СОЕДИНЕНИЕ !!!");
  return sent == 0 ? kOpOk : kOpFailed;
}

OpResult UploadFirmware(Session& session, const std::string& path) {
  OperationFrame frame(session);
  Host& host = session.host;
  session.DirForFiles = FolderOf(path);
  std::string error;
  if (!ReadWholeFile(path, session.UploadImage, error)) return OpResult{kOpFailed, FileError{path, error}};

  const auto started = host.Now();
  LogUploadStart(host, started, path, session.UploadImage.size());
  if (LogPldFileCheck(host, session.UploadImage) != 0) return OpResult{kOpFailed, std::nullopt};
  return OpResult{UploadCheckedPackage(session, session.UploadImage, started), std::nullopt};
}

}  // namespace t4700
