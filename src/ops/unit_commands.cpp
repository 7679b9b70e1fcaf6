// Commands to the unit as a whole: restart, and the factory programming table.
#include "link/reply.h"
#include "ops/op_support.h"
#include "ops/operations.h"

namespace t4700 {

int ResetUnit(Session& session) {
  ops_detail::OperationFrame frame(session);
  frame.KeepOff();  // the unit restarts: the keep-alive waits for the next connect
  CommandBlock request{};
  request[0] = command::kReset;
  // The unit may restart before it could answer; the menus go to the
  // not-connected state whatever the send gave.
  const int sent = session.link.SendCommand(request);
  session.host.EnableMenus(false);
  session.host.Log("После перезагрузки блока ВЫПОЛНИТЕ НОВОЕ СОЕДИНЕНИЕ !!!");
  return sent == 0 ? kOpOk : kOpFailed;
}

int FactoryDefaults(Session& session) {
  ops_detail::OperationFrame frame(session);
  Host& host = session.host;
  DeviceLink& link = session.link;
  host.Log("Сброс таблицы программирования на заводские значения...");
  CommandBlock request{};
  request[0] = command::kFactoryValues;
  if (link.SendCommand(request) != 0) return kOpFailed;
  if (link.WaitReply() != 0) return kOpFailed;
  const ReplyBufferType& reply = link.ReplyBuffer();
  ShowReply(host, link.State(), reply);
  return reply[0] == reply::kFactoryValues && reply[kStatusOffset] == 0 ? kOpOk : kOpFailed;
}

}  // namespace t4700
