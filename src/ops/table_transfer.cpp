// Read and write of the programming table TProg and of table 2: one method,
// parametrised by what differs between the two tables.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "link/reply.h"
#include "ops/block_stream.h"
#include "ops/op_support.h"
#include "ops/operations.h"
#include "ops/table_backup.h"
#include "ops/upload_support.h"
#include "ops/write_review.h"

namespace t4700 {
namespace {

using namespace ops_detail;

// No table of the unit comes near this; a header announcing more is refused
// before the buffer is sized for it.
constexpr std::uint32_t kMaxAnnouncedTableLength = 65536;

struct TableTraits {
  const char* name;            // "TProg": log lines and the length line of a refused write
  const char* recordTypeName;  // "StructProgrammTableType"
  std::uint8_t readCode;
  std::uint8_t headerReply;
  std::uint8_t writeCode;
  std::uint8_t readyReply;
  std::size_t size;
  ByteArray Session::*buffer;
  TableEditor* Session::*editor;
};

constexpr TableTraits kTProgTraits{"TProg", "StructProgrammTableType", command::kReadTProg, reply::kTProgHeader,
                                   command::kStartTProgWrite, reply::kStartTProgWrite,
                                   StructProgrammTableType::kSize, &Session::TProgBuf, &Session::TProgEditor};
constexpr TableTraits kTProg2Traits{"TProg2", "StructProgrammTable2Type", command::kReadTProg2, reply::kTProg2Header,
                                    command::kStartTProg2Write, reply::kStartTProg2Write,
                                    StructProgrammTable2Type::kSize, &Session::TProg2Buf,
                                    &Session::TProg2Editor};

const TableTraits& TraitsOf(TableKind table) { return table == TableKind::TProg ? kTProgTraits : kTProg2Traits; }

std::span<std::uint8_t> RecordOf(Session& session, TableKind table) {
  if (table == TableKind::TProg) return session.TProg.bytes;
  return session.TProg2.bytes;
}

int WriteTableInFrame(Session& session, TableKind table, bool* cancelled = nullptr);

int ReadTableInFrame(Session& session, TableKind table) {
  const TableTraits& traits = TraitsOf(table);
  Host& host = session.host;
  host.Log(std::string("Читаем ") + traits.name + "...");

  const std::optional<StreamHeader> header = RequestStream(session, traits.readCode, traits.headerReply);
  if (!header) return kOpFailed;
  const std::uint32_t length = header->length;
  if (length > kMaxAnnouncedTableLength) {
    char line[160];
    std::snprintf(line, sizeof line, "Неверная длина таблицы (%u байт)!!! ", length);
    host.Log(ReadErrorLine(traits.name, line));
    return kOpFailed;
  }
  // The stream is collected aside: a read that fails leaves the buffer as it
  // was, so a later write can never send what the installer never saw.
  ByteArray received(length);
  SetTransferProgressRange(host, 1, length);
  // Any other reply ends the stream early: the CRC of a half-filled buffer
  // would say nothing more, so the short read is named as such.
  const StreamRules rules{traits.name, "Не все данные получены!!! "};
  const auto store = [&received](std::uint64_t offset, std::span<const std::uint8_t> data) {
    std::copy(data.begin(), data.end(), received.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  };
  if (ReceiveBlockStream(session, length, rules, store) != StreamEnd::Complete) return kOpFailed;

  if (Crc32Of(received) != header->crc) {
    host.Log(std::string(traits.name) + " read Error");
    return kOpFailed;
  }
  host.Log(std::string(traits.name) + " read OK");
  ByteArray& buffer = session.*traits.buffer;
  buffer = std::move(received);
  if (length != traits.size) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "ВНИМАНИЕ! Длина данных (%u байт) не соответствует длине таблицы программирования (%zu байт)",
                  length, traits.size);
    host.Log(line);
    return kOpFailed;
  }
  RememberDeliveredTable(session, table, buffer);  // the source of the backup before a later write
  std::span<std::uint8_t> record = RecordOf(session, table);
  std::copy(buffer.begin(), buffer.end(), record.begin());
  TableEditor* editor = session.*traits.editor;
  if (editor == nullptr) return kOpOk;
  editor->PutDataToAllControlElem();
  if (editor->ShowModal()) return WriteTableInFrame(session, table);
  return kOpOk;
}


// *cancelled: the review stopped the write before anything was sent.
int WriteTableInFrame(Session& session, TableKind table, bool* cancelled) {
  const TableTraits& traits = TraitsOf(table);
  DeviceLink& link = session.link;
  Host& host = session.host;
  ByteArray& buffer = session.*traits.buffer;
  if (buffer.size() != traits.size) {
    host.Log("Error !!!");
    host.Log(std::string(traits.name) + ".Length=" + std::to_string(buffer.size()));
    host.Log(std::string("sizeof(") + traits.recordTypeName + ")=" + std::to_string(traits.size));
    return kOpFailed;
  }
  if (TableEditor* editor = session.*traits.editor) editor->GetDataFromAllControlElem();
  std::span<const std::uint8_t> record = RecordOf(session, table);
  if (!ConfirmTableWrite(session, table, record)) {
    if (cancelled) *cancelled = true;
    return kOpFailed;
  }
  buffer.assign(record.begin(), record.end());

  CommandBlock block{};
  block[0] = traits.writeCode;
  WriteU32Le(&block[kHeaderLengthOffset], static_cast<std::uint32_t>(traits.size));
  WriteU32Le(&block[kHeaderCrcOffset], Crc32Of(buffer));
  if (link.SendCommand(block) != 0) return kOpFailed;
  if (link.WaitReply() != 0) return kOpFailed;
  host.Log("");
  host.Log("Проверка готовности устройства...");
  const ReplyBufferType& reply = link.ReplyBuffer();
  ShowReply(host, link.State(), reply);
  if (reply[0] != traits.readyReply || reply[kStatusOffset] != 0) return kOpFailed;

  SetTransferProgressRange(host, 1, traits.size / kTableWriteBlockData);
  host.SetProgressPosition(ProgressBarId::Transfer, 1);
  if (SendDataBlocks(session, block, buffer, BlockRunOptions{kTableWriteBlockData, false}) != BlockRunEnd::Done) {
    return kOpFailed;
  }
  bool accepted = false;
  if (!EndUploadAndReport(session, block, &accepted)) return kOpFailed;
  host.Log(RuleLine());
  if (!accepted) return kOpFailed;
  // The unit took the table: it is what the next write changes and backs up
  // (a read-back below replaces it with what the unit really delivers).
  RememberDeliveredTable(session, table, buffer);
  return session.WriteSafety.VerifyAfterWrite ? VerifyWrittenTable(session, table, buffer) : kOpOk;
}

}  // namespace

int ReadTable(Session& session, TableKind table) {
  ops_detail::OperationFrame frame(session);
  return ReadTableInFrame(session, table);
}

int WriteTable(Session& session, TableKind table) {
  ops_detail::OperationFrame frame(session);
  return WriteTableInFrame(session, table);
}

int RestoreTable(Session& session, TableKind table, std::span<const std::uint8_t> bytes) {
  ops_detail::OperationFrame frame(session);
  const TableTraits& traits = TraitsOf(table);
  if (bytes.size() != traits.size) return kOpFailed;
  ByteArray& buffer = session.*traits.buffer;
  const std::span<std::uint8_t> record = RecordOf(session, table);
  const ByteArray oldBuffer = buffer;
  const ByteArray oldRecord(record.begin(), record.end());
  TableEditor* const editor = session.*traits.editor;
  const bool verify = session.WriteSafety.VerifyAfterWrite;

  // The editor's values would overwrite the backup's bytes: it stays out of
  // the write, and the write is read back whatever the switch says.
  buffer.assign(bytes.begin(), bytes.end());
  std::copy(bytes.begin(), bytes.end(), record.begin());
  session.*traits.editor = nullptr;
  session.WriteSafety.VerifyAfterWrite = true;
  bool cancelled = false;
  const int result = WriteTableInFrame(session, table, &cancelled);
  session.*traits.editor = editor;
  session.WriteSafety.VerifyAfterWrite = verify;
  if (cancelled) {
    buffer = oldBuffer;
    std::copy(oldRecord.begin(), oldRecord.end(), record.begin());
  } else if (editor != nullptr) {
    editor->PutDataToAllControlElem();  // a later write sends what the unit now holds
  }
  return result;
}

}  // namespace t4700
