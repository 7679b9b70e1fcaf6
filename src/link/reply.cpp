#include "link/reply.h"

#include <string>

#include "common/byte_order.h"
#include "link/protocol.h"
#include "link/text.h"

namespace t4700 {
namespace {

// "%d" of a u32 field, as the unit's lengths have always been printed.
int AsSigned(std::uint32_t value) { return static_cast<int>(static_cast<std::int32_t>(value)); }

std::string StatusText(std::uint8_t status, const char* suffix) { return "Error " + std::to_string(status) + suffix; }

void ShowFlashCheck(Host& host, const ReplyBufferType& reply) {
  const std::uint8_t status = reply[kStatusOffset];
  host.Log(Format("Check CRC Status=0x%02X Len=0x%04X CRC32=0x%04X CalcCRC32=0x%04X", status,
                  ReadU32Le(&reply[kCheckLengthOffset]), ReadU32Le(&reply[kCheckStoredCrcOffset]),
                  ReadU32Le(&reply[kCheckComputedCrcOffset])));
  if (status == 0) {
    host.Log("***************** ПРОВЕРКА FLASH MCU ПРОШЛА УСПЕШНО ***************************");
  } else {
    host.Log("!!!!!!!!!!!!!!!!! ОШИБКА КОНТРОЛЯ CRC32 FLASH MCU !!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
  }
}

void ShowDeviceInfo(Host& host, LinkState& state, const ReplyBufferType& reply) {
  const std::uint8_t boot = reply[kBootFlagOffset];
  host.Log("Устройство " + FieldToUtf8(&reply[kDeviceNameOffset], kDeviceNameLength) +
           Format("  SN: %08X", ReadU32Le(&reply[kSerialOffset])) + "  ПО версии " +
           FieldToUtf8(&reply[kFirmwareVersionOffset], kFirmwareVersionLength) + " boot=" + std::to_string(boot));
  state.UnitSerial = ReadU32Le(&reply[kSerialOffset]);
  state.UnitSerialKnown = true;
  if (boot != 0) {
    state.BootMode = true;
  } else {
    state.ConfigMode = true;
  }
}

void ShowVoiceInfo(Host& host, const ReplyBufferType& reply) {
  std::string name;
  for (std::size_t i = kVoiceNameOffset; i < kVoiceNameOffset + kVoiceNameLength && reply[i] != 0; ++i) {
    name += Cp1251ByteToUtf8(reply[i]);
  }
  host.Log("Voice: " + name + Format(" Len=%d CRC32=%08x FLASH_ID=%08x", AsSigned(ReadU32Le(&reply[kVoiceLengthOffset])),
                                     ReadU32Le(&reply[kVoiceCrcOffset]), ReadU32Le(&reply[kVoiceFlashIdOffset])));
}

void ShowHeader(Host& host, const char* what, const ReplyBufferType& reply) {
  host.Log(std::string("Параметры ") + what + Format(" : Len=%d CRC32=%08x", AsSigned(ReadU32Le(&reply[kHeaderLengthOffset])),
                                                         ReadU32Le(&reply[kHeaderCrcOffset])));
}

}  // namespace

std::string DescribeStartStatus(std::uint8_t status) {
  switch (status) {
    case 0: return "ОК. Устройство готово.";
    case 1: return StatusText(status, ": Размер данных не подходящий.");
    case 2: return StatusText(status, ": Размер данных не кратен 8.");
    case 3: return StatusText(status, ": Данные не совместимы с устройством.");
    case 4: return StatusText(status, ": Не поддерживаемый тип flash памяти.");
    default: return StatusText(status, ": Непредвиденная ошибка.");
  }
}

std::string DescribeTransferStatus(std::uint8_t status) {
  switch (status) {
    case 0: return "ОК.";
    case 1: return StatusText(status, ": Не все данные приняты.");
    case 2: return StatusText(status, ": RS_ERROR_CRC32");
    case 3: return StatusText(status, ": RS_ERROR_TIMEOUT");
    case 4: return StatusText(status, ": RS_ERROR_LOST_PACKET");
    case 5: return StatusText(status, ": RS_ERROR_PACKET_LEN");
    case 6: return StatusText(status, ": Устройство не готово получать данные.");
    default: return StatusText(status, ": RS_ERROR_UNKNOWN");
  }
}

void ShowReply(Host& host, LinkState& state, const ReplyBufferType& reply) {
  const std::uint8_t code = reply[0];
  switch (code) {
    case reply::kDataBlock:
    case reply::kVoiceCheck:
      break;
    case reply::kStartFirmwareUpload:
    case reply::kStartTProgWrite:
    case reply::kStartVoiceUpload:
    case reply::kStartTProg2Write:
      host.Log(DescribeStartStatus(reply[kStatusOffset]));
      break;
    case reply::kCalibration:
    case reply::kTransferStatus:
    case reply::kFactoryValues:
      host.Log(DescribeTransferStatus(reply[kStatusOffset]));
      break;
    case reply::kFlashCheck: ShowFlashCheck(host, reply); break;
    case reply::kDeviceInfo: ShowDeviceInfo(host, state, reply); break;
    case reply::kVoiceInfo: ShowVoiceInfo(host, reply); break;
    case reply::kRadioConnect: host.Log("CONNECT OK"); break;
    case reply::kTProgHeader: ShowHeader(host, "TProg", reply); break;
    case reply::kTProg2Header: ShowHeader(host, "TProg2", reply); break;
    case reply::kDataLogHeader: ShowHeader(host, "DataLog", reply); break;
    case reply::kNotSupported: host.Log("Error: Устройство не поддерживает команду."); break;
    default: host.Log(Format("Error: Устройство отвечает не правильно. 0x%02x", code)); break;
  }
}

}  // namespace t4700
