#pragma once
// The unit's and the modem's protocol in one place: report and block sizes,
// command and reply codes, reply and block layouts, radio addresses and
// channels, product strings. The transceiver's own registers and commands are
// in radio_registers.h. Every number is little-endian on the wire.
//
// The simulator answers with these same names. Tests spell codes and offsets
// as plain numbers, so a wrong constant here fails them instead of agreeing
// with itself.
#include <array>
#include <cstddef>
#include <cstdint>

namespace t4700 {

// Reports and command blocks.
inline constexpr std::size_t kReportSize = 64;        // report ID byte included
inline constexpr std::uint8_t kReportId = 1;          // the unit's output and input reports
inline constexpr std::size_t kCommandBlockSize = 63;  // travels over USB
inline constexpr std::size_t kRadioPayloadSize = 32;  // travels over radio

// Command codes (byte 0 of a CommandBlock).
namespace command {
inline constexpr std::uint8_t kDataBlock = 0x00;  // u32 block number from 1, u8 count, data
inline constexpr std::uint8_t kStartFirmwareUpload = 0x01;
inline constexpr std::uint8_t kStartTProgWrite = 0x02;
inline constexpr std::uint8_t kStartVoiceUpload = 0x03;
inline constexpr std::uint8_t kStartTProg2Write = 0x04;
inline constexpr std::uint8_t kEndUpload = 0x10;
inline constexpr std::uint8_t kCheckFlashCrc = 0x11;
inline constexpr std::uint8_t kDeviceInfo = 0x12;       // also the first request after every connect
inline constexpr std::uint8_t kStartVoiceCheck = 0x13;  // no reply is read
inline constexpr std::uint8_t kPollVoiceCheck = 0x14;
inline constexpr std::uint8_t kVoiceInfo = 0x15;
inline constexpr std::uint8_t kCalibrate = 0x17;  // u16 supply voltage in 10 mV
inline constexpr std::uint8_t kRadioConnect = 0x20;
inline constexpr std::uint8_t kReadTProg = 0x22;
inline constexpr std::uint8_t kReadTProg2 = 0x23;
inline constexpr std::uint8_t kReadDataLog = 0x25;
inline constexpr std::uint8_t kEnterBootFromUsb = 0x74;    // no reply
inline constexpr std::uint8_t kEnterBootFromRadio = 0x75;  // no reply
inline constexpr std::uint8_t kFactoryValues = 0x76;
inline constexpr std::uint8_t kReset = 0x77;       // no reply
inline constexpr std::uint8_t kLeaveRadio = 0x7F;  // no reply
inline constexpr std::uint8_t kKeepAlive = 0xFF;   // no reply
}  // namespace command

// Reply codes (byte 0 of ReplyBuffer): mostly the command code with bit 7 set.
namespace reply {
inline constexpr std::uint8_t kDataBlock = 0x80;  // one block of a read stream, laid out as a DataBlock
inline constexpr std::uint8_t kStartFirmwareUpload = 0x81;
inline constexpr std::uint8_t kStartTProgWrite = 0x82;
inline constexpr std::uint8_t kStartVoiceUpload = 0x83;
inline constexpr std::uint8_t kStartTProg2Write = 0x84;
inline constexpr std::uint8_t kCalibration = 0x18;     // a transfer status
inline constexpr std::uint8_t kTransferStatus = 0x90;  // answers EndUpload
inline constexpr std::uint8_t kFlashCheck = 0x91;
inline constexpr std::uint8_t kDeviceInfo = 0x92;
inline constexpr std::uint8_t kVoiceCheck = 0x94;
inline constexpr std::uint8_t kVoiceInfo = 0x95;
inline constexpr std::uint8_t kRadioConnect = 0xA0;
inline constexpr std::uint8_t kTProgHeader = 0xA2;  // header of a read stream: length, CRC-32
inline constexpr std::uint8_t kTProg2Header = 0xA3;
inline constexpr std::uint8_t kDataLogHeader = 0xA5;
inline constexpr std::uint8_t kFactoryValues = 0xF6;  // a transfer status
inline constexpr std::uint8_t kNotSupported = 0xF0;
}  // namespace reply

// A DataBlock command and a 0x80 block reply: code, block number, count, data.
inline constexpr std::size_t kBlockNumberOffset = 1;
inline constexpr std::size_t kBlockCountOffset = 5;
inline constexpr std::size_t kBlockDataOffset = 6;
// Data bytes in one DataBlock the program sends: a table write takes 24 on
// either link; an upload 24 over radio, 56 over USB.
inline constexpr std::size_t kTableWriteBlockData = 24;
inline constexpr std::size_t kRadioUploadBlockData = 24;
inline constexpr std::size_t kUsbUploadBlockData = 56;
// The header of a read stream (0xA2, 0xA3, 0xA5) and the start of a table or
// voice write (0x02, 0x03, 0x04): u32 length, u32 CRC-32.
inline constexpr std::size_t kHeaderLengthOffset = 1;
inline constexpr std::size_t kHeaderCrcOffset = 5;
// The first byte after the code of a status reply (0x18, 0x81..0x84, 0x90, 0x91, 0x94, 0xF6).
inline constexpr std::size_t kStatusOffset = 1;

// Radio connect reply (0xA0): the unit's own radio address.
inline constexpr std::size_t kUnitAddressOffset = 1;

// Device information reply (0x92).
inline constexpr std::size_t kDeviceNameOffset = 1;
inline constexpr std::size_t kDeviceNameLength = 12;  // blank-padded
inline constexpr std::size_t kFirmwareVersionOffset = 13;
inline constexpr std::size_t kFirmwareVersionLength = 8;
inline constexpr std::size_t kSerialOffset = 21;
inline constexpr std::size_t kBootFlagOffset = 29;  // 0 = main firmware, else the boot loader

// Flash check (0x91) and voice check (0x94) replies: status, image length,
// stored CRC-32, computed CRC-32.
inline constexpr std::size_t kCheckLengthOffset = 2;
inline constexpr std::size_t kCheckStoredCrcOffset = 6;
inline constexpr std::size_t kCheckComputedCrcOffset = 10;
inline constexpr std::uint8_t kVoiceCheckRunning = 1;  // status of a check not yet done

// Start of a firmware upload (0x01): four u32 loader words, then the target
// device name.
inline constexpr std::size_t kFirmwareStartWordsOffset = 1;
inline constexpr std::size_t kFirmwareStartDeviceOffset = 17;
inline constexpr std::size_t kFirmwareStartDeviceLength = 12;

// Calibration (0x17): the supply voltage, u16 in 10 mV.
inline constexpr std::size_t kCalibrationValueOffset = 1;

// Voice information reply (0x95): name, length, CRC-32, flash id.
inline constexpr std::size_t kVoiceNameOffset = 1;
inline constexpr std::size_t kVoiceNameLength = 10;  // ends early at a zero byte
inline constexpr std::size_t kVoiceLengthOffset = 11;
inline constexpr std::size_t kVoiceCrcOffset = 15;
inline constexpr std::size_t kVoiceFlashIdOffset = 19;

// DataLog content, streamed after its 0xA5 header: 8-byte records. A segment
// opens with u32 kDataLogSegmentStart and u32 its time, and closes with a
// record of two kDataLogSegmentEnd words; every other record is four i16.
inline constexpr std::size_t kDataLogRecordSize = 8;
inline constexpr std::uint32_t kDataLogSegmentStart = 0x88888888;
inline constexpr std::uint32_t kDataLogSegmentEnd = 0x77777777;

// Product strings.
inline constexpr char kUnitConfigProduct[] = "T-4700_CFG";   // main firmware, configuration mode
inline constexpr char kUnitBootProduct[] = "T-4700_boot";    // boot loader
inline constexpr char kModemProductName[] = "USBQRT-3         ";  // nine blanks, 17 characters
inline constexpr char kModemProductPrefix[] = "USBQRT-3";          // the name without its blanks

// Radio.
inline constexpr std::uint32_t kFirstRadioChannel = 55;
inline constexpr std::uint32_t kSecondRadioChannel = 117;
inline constexpr std::size_t kRadioAddressSize = 5;
using RadioAddressBytes = std::array<std::uint8_t, kRadioAddressSize>;
// The address every unit listens on for pairing.
inline constexpr RadioAddressBytes kPairingAddress{0x71, 0x72, 0x73, 0x74, 0x75};
inline constexpr RadioAddressBytes kMonitorAddress{0x13, 0x66, 0x64, 0xB5, 0x88};

// Modem output reports: report ID, operation kind, the operation's byte (a
// transceiver command, the chip-enable level), a count, one spare byte, data.
enum class ModemKind : std::uint8_t {
  ChipEnable = 0,
  TransceiverCommand = 1,
  ReadStatus = 2,
  ReceivePoll = 5,
  BeforeTransmit = 6,
};
inline constexpr std::size_t kModemKindOffset = 1;
inline constexpr std::size_t kModemOperationOffset = 2;
inline constexpr std::size_t kModemCountOffset = 3;
inline constexpr std::size_t kModemDataOffset = 5;

// Modem input reports: bytes 0 and 1 fixed, byte 2 the kind, byte 4 the
// transceiver's STATUS or the payload's length, the payload from byte 5.
inline constexpr std::uint8_t kModemReportByte0 = 7;
inline constexpr std::uint8_t kModemReportByte1 = 2;
inline constexpr std::size_t kModemReportKindOffset = 2;
inline constexpr std::uint8_t kModemStatusReport = 0x07;
inline constexpr std::uint8_t kModemPayloadReport = 0x61;
inline constexpr std::size_t kModemStatusOffset = 4;
inline constexpr std::size_t kModemPayloadLengthOffset = 4;
inline constexpr std::size_t kModemPayloadOffset = 5;

// A service message heard on the monitor address, within the payload: u32
// serial, text flag (1: CP1251 text, else bytes shown in hex), message.
inline constexpr std::size_t kMonitorSerialOffset = 0;
inline constexpr std::size_t kMonitorTextFlagOffset = 4;
inline constexpr std::size_t kMonitorMessageOffset = 5;

}  // namespace t4700
