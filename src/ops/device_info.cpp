#include "ops/device_info.h"

#include "link/reply.h"
#include "ops/op_support.h"

namespace t4700 {
namespace {


bool IsTransferStatusReply(std::uint8_t code) { return code == reply::kCalibration || code == reply::kTransferStatus || code == reply::kFactoryValues; }

}  // namespace

int DeviceInfo(Session& session) {
  ops_detail::OperationFrame frame(session);
  DeviceLink& link = session.link;
  CommandBlock block{};
  block[0] = command::kDeviceInfo;
  if (link.SendCommand(block) != 0) {
    frame.KeepOff();
    return 1;
  }
  if (link.WaitReply() != 0) return 1;
  ShowReply(session.host, link.State(), link.ReplyBuffer());
  session.host.EnableMenus(true);
  return link.ReplyBuffer()[0] == reply::kDeviceInfo ? 0 : 1;
}

int CalibrationUfeed(Session& session, long value) {
  ops_detail::OperationFrame frame(session);
  DeviceLink& link = session.link;
  CommandBlock block{};
  block[0] = command::kCalibrate;
  const auto low16 = static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu);
  WriteU16Le(&block[kCalibrationValueOffset], low16);
  if (link.SendCommand(block) != 0) return 1;
  if (link.WaitReply() != 0) return 1;
  const ReplyBufferType& reply = link.ReplyBuffer();
  ShowReply(session.host, link.State(), reply);
  return IsTransferStatusReply(reply[0]) && reply[kStatusOffset] == 0 ? 0 : 1;
}

}  // namespace t4700
