// The voice image: upload with Break after every block, the unit's own CRC
// check of what it stored, and its voice information.
#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "link/reply.h"
#include "ops/file_io.h"
#include "ops/firmware_check_lines.h"
#include "ops/op_support.h"
#include "ops/operations.h"
#include "ops/upload_support.h"

namespace t4700 {
namespace {

using namespace ops_detail;

constexpr std::chrono::milliseconds kVoiceCheckPollInterval{500};

// Sends the checked image; false when a send or a wait failed on the way.
// *accepted: the unit took every byte (no Break) and answered 0x90 with 0.
bool SendVoiceImage(Session& session, std::span<const std::uint8_t> image, bool* accepted) {
  DeviceLink& link = session.link;
  Host& host = session.host;
  const ReplyBufferType& reply = link.ReplyBuffer();
  const std::size_t blockSize = UploadBlockSize(link.State());

  CommandBlock block{};
  block[0] = command::kStartVoiceUpload;
  WriteU32Le(&block[kHeaderLengthOffset], static_cast<std::uint32_t>(image.size()));
  if (link.SendCommand(block) != 0 || link.WaitReply() != 0) return false;
  host.Log("");
  host.Log("Проверка готовности устройства...");
  ShowReply(host, link.State(), reply);
  if (reply[0] != reply::kStartVoiceUpload || reply[kStatusOffset] != 0) return false;

  SetTransferProgressRange(host, 1, image.size() / blockSize);
  host.SetProgressPosition(ProgressBarId::Transfer, 1);
  const BlockRunEnd run = SendDataBlocks(session, block, image, BlockRunOptions{blockSize, true});
  if (run == BlockRunEnd::SendFailed) return false;
  // After a Break the unit is told the upload ended; its status names what is missing.
  if (!EndUploadAndReport(session, block, accepted)) return false;
  if (run == BlockRunEnd::Break) *accepted = false;
  return true;
}

}  // namespace

int CheckVoiceCrcInDevice(Session& session) {
  DeviceLink& link = session.link;
  Host& host = session.host;
  const ReplyBufferType& reply = link.ReplyBuffer();
  host.Log("Check VCRC32 .");
  session.VoiceCheckTimedOut = false;
  CommandBlock request{};
  request[0] = command::kStartVoiceCheck;
  if (link.SendCommand(request) != 0) return kOpFailed;
  const auto checkStarted = host.SteadyNow();
  do {
    if (session.VoiceCheckTimeout && host.SteadyNow() - checkStarted >= *session.VoiceCheckTimeout) {
      session.VoiceCheckTimedOut = true;
      return kOpFailed;
    }
    host.Pause(kVoiceCheckPollInterval);
    host.ProcessEvents();
    // A unit that keeps answering "still running" would be polled forever.
    if (host.TakeBreakRequest()) {
      host.Log("Проверка CRC голоса прервана пользователем (Break).");
      return kOpFailed;
    }
    request[0] = command::kPollVoiceCheck;
    if (link.SendCommand(request) != 0 || link.WaitReply() != 0) return kOpFailed;
    host.AppendToLastLine(".");
  } while (reply[kStatusOffset] == kVoiceCheckRunning);

  if (reply[0] != reply::kVoiceCheck) {
    host.Log("Устройство не поддерживает команду.");
    return kOpFailed;
  }
  char line[160];
  std::snprintf(line, sizeof line, "VCRC32 status=%d  len=%d  crc32=%08x  crc32calc=%08x", reply[kStatusOffset],
                static_cast<std::int32_t>(ReadU32Le(&reply[kCheckLengthOffset])), ReadU32Le(&reply[kCheckStoredCrcOffset]),
                ReadU32Le(&reply[kCheckComputedCrcOffset]));
  host.Log(line);
  if (reply[kStatusOffset] != 0) {
    host.Log("VCRC32 Error");
    return kOpFailed;
  }
  host.Log("VCRC32 OK");
  host.Log("***************** ПРОВЕРКА ПРОШЛА УСПЕШНО ***************************");
  return kOpOk;
}

OpResult UploadVoice(Session& session, const std::string& path) {
  OperationFrame frame(session);
  Host& host = session.host;
  host.TakeBreakRequest();  // only a Break pressed during this upload counts
  session.DirForFiles = FolderOf(path);
  std::string error;
  if (!ReadWholeFile(path, session.UploadImage, error)) return OpResult{kOpFailed, FileError{path, error}};

  const auto started = host.Now();
  LogUploadStart(host, started, path, session.UploadImage.size());
  if (LogVoiceFileCheck(host, session.UploadImage) != 0) return OpResult{kOpFailed, std::nullopt};

  bool accepted = false;
  if (!SendVoiceImage(session, session.UploadImage, &accepted)) return OpResult{kOpFailed, std::nullopt};
  // A Break that came too late to stop the blocks must not cancel the check.
  host.TakeBreakRequest();
  const int checked = CheckVoiceCrcInDevice(session);
  LogUploadEnd(host, started);
  return OpResult{accepted && checked == kOpOk ? kOpOk : kOpFailed, std::nullopt};
}

int CheckVoiceCrc(Session& session) {
  OperationFrame frame(session);
  session.host.TakeBreakRequest();  // a Break left from before must not end this check
  return CheckVoiceCrcInDevice(session);
}

int VoiceInfo(Session& session) {
  // The keep-alive resumes on a failed send or wait too: leaving it off would
  // let the radio link lapse after one missed answer.
  OperationFrame frame(session);
  DeviceLink& link = session.link;
  CommandBlock request{};
  request[0] = command::kVoiceInfo;
  if (link.SendCommand(request) != 0 || link.WaitReply() != 0) return kOpFailed;
  ShowReply(session.host, link.State(), link.ReplyBuffer());
  return link.ReplyBuffer()[0] == reply::kVoiceInfo ? kOpOk : kOpFailed;
}

}  // namespace t4700
