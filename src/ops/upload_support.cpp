#include "ops/upload_support.h"

#include "link/reply.h"
#include "link/text.h"

namespace t4700::ops_detail {

std::size_t UploadBlockSize(const LinkState& state) { return state.RadioMode ? kRadioUploadBlockData : kUsbUploadBlockData; }

void LogUploadStart(Host& host, std::chrono::system_clock::time_point started, const std::string& path,
                    std::size_t size) {
  host.Log("");
  host.Log(TimeOfDay(started));
  host.Log("----------- Загружаем файл: " + path + " -----------");
  host.Log("Размер файла: " + std::to_string(size));
}

bool EndUploadAndReport(Session& session, CommandBlock& block, bool* accepted) {
  DeviceLink& link = session.link;
  block[0] = command::kEndUpload;
  session.EndUploadSent.store(true);
  if (link.SendCommand(block) != 0 || link.WaitReply() != 0) return false;
  const ReplyBufferType& reply = link.ReplyBuffer();
  session.host.Log("");
  session.host.Log("Проверка правильности загрузки...");
  if (reply[0] == reply::kTransferStatus) {
    session.host.Log(DescribeTransferStatus(reply[kStatusOffset]));
    *accepted = reply[kStatusOffset] == 0;
  } else {
    session.host.Log("Устройство отвечает не правильно.");
    *accepted = false;
  }
  return true;
}

void LogUploadEnd(Host& host, std::chrono::system_clock::time_point started) {
  const auto finished = host.Now();
  host.Log(RuleLine());
  host.Log(TimeOfDay(finished) + " Прошло времени " + ElapsedText(finished - started));
}

}  // namespace t4700::ops_detail
