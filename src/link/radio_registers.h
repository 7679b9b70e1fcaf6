#pragma once
// Registers and commands of the modem's nRF24L01+ transceiver that the program uses.
#include <cstdint>

namespace t4700::nrf {

// Register numbers; a register write is the command kWriteRegister + number.
constexpr std::uint8_t kConfig = 0x00;
constexpr std::uint8_t kSetupAw = 0x03;
constexpr std::uint8_t kSetupRetr = 0x04;
constexpr std::uint8_t kRfChannel = 0x05;
constexpr std::uint8_t kRfSetup = 0x06;
constexpr std::uint8_t kStatus = 0x07;
constexpr std::uint8_t kRxAddrP0 = 0x0A;
constexpr std::uint8_t kTxAddr = 0x10;
constexpr std::uint8_t kDynpd = 0x1C;
constexpr std::uint8_t kFeature = 0x1D;

// Commands. The top three bits name a register write; its low five bits
// are the register's number.
constexpr std::uint8_t kCommandMask = 0xE0;
constexpr std::uint8_t kRegisterMask = 0x1F;
constexpr std::uint8_t kWriteRegister = 0x20;
constexpr std::uint8_t kWriteTxPayload = 0xA0;
constexpr std::uint8_t kFlushTx = 0xE1;
constexpr std::uint8_t kFlushRx = 0xE2;

// Values.
constexpr std::uint8_t kConfigTransmit = 0x0E;  // powered up, 2-byte CRC, transmitter
constexpr std::uint8_t kConfigReceive = 0x0F;   // the same, receiver
constexpr std::uint8_t kStatusClearFlags = 0x70;
constexpr std::uint8_t kStatusSent = 0x20;
constexpr std::uint8_t kStatusRetryLimit = 0x10;
constexpr std::uint8_t kStatusRxFifoEmpty = 0x0E;  // RX_P_NO = 7: no payload waiting
constexpr std::uint8_t kSetupRetrValue = 0x5F;  // 1500 us delay, 15 retries
constexpr std::uint8_t kRfSetupValue = 0x26;    // 250 kbit/s, highest power
constexpr std::uint8_t kSetupAwValue = 0x03;    // 5-byte addresses
constexpr std::uint8_t kDynpdValue = 0x01;      // dynamic payload length on pipe 0
constexpr std::uint8_t kFeatureValue = 0x04;    // dynamic payload length enabled

}  // namespace t4700::nrf
