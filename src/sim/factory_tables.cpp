// The tables and DataLog of a unit as it leaves the factory.
#include <cstring>
#include <string_view>

#include "link/protocol.h"
#include "sim/sim_images.h"

namespace t4700::sim {
namespace {

// Zero-terminated text in a field of fixed width; too long texts are cut.
void PutText(Bytes& table, std::size_t offset, std::size_t width, std::string_view text) {
  std::size_t n = text.size() < width ? text.size() : width - 1;
  std::memcpy(table.data() + offset, text.data(), n);
  std::memset(table.data() + offset + n, 0, width - n);
}

void PutRecord(Bytes& log, std::uint32_t first, std::uint32_t second) {
  std::uint8_t record[kDataLogRecordSize];
  WriteU32Le(record, first);
  WriteU32Le(record + 4, second);
  log.insert(log.end(), record, record + kDataLogRecordSize);
}

void PutRow(Bytes& log, std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  std::uint8_t record[kDataLogRecordSize];
  WriteU16Le(record, static_cast<std::uint16_t>(a));
  WriteU16Le(record + 2, static_cast<std::uint16_t>(b));
  WriteU16Le(record + 4, static_cast<std::uint16_t>(c));
  WriteU16Le(record + 6, static_cast<std::uint16_t>(d));
  log.insert(log.end(), record, record + kDataLogRecordSize);
}

}  // namespace

Bytes FactoryTProg() {
  Bytes t(kTProgSize, 0);
  PutText(t, 0, 16, "+79161234567");    // owner's phone
  PutText(t, 16, 16, "+79037654321");   // additional phone (first)
  PutText(t, 48, 16, "*100#");          // balance enquiry
  PutText(t, 64, 16, "112");            // emergency service 1
  t[96] = 0x0B;                         // alarm notifications: call, SMS, arming report
  t[98] = 0x21;
  t[100] = 15;                          // supply dip 1.5 V
  PutText(t, 104, 5, "1234");           // guest PIN
  t[111] = 1;                           // automatic starts allowed
  WriteU16Le(t.data() + 113, 0x071E);       // engine start at 07:30 (hours high, minutes low)
  t[115] = 118;                         // start below 11.8 V
  t[118] = 10;                          // warm-up 10 min
  t[120] = static_cast<std::uint8_t>(-18);  // start at -18 degrees
  t[121] = 60;                              // stop at 60 degrees
  t[125] = 90;                          // starter cut-off 9.0 V
  const std::uint8_t sensorLevels[] = {5, 8, 6, 4, 5, 8};
  std::memcpy(t.data() + 131, sensorLevels, sizeof sensorLevels);
  t[137] = 0x45;
  t[141] = 5;                           // service messages on channel 5
  for (int row = 0; row < 18; ++row) WriteU16Le(t.data() + 146 + 2 * row, static_cast<std::uint16_t>(1u << (row % 11)));
  for (int row = 0; row < 22; ++row) WriteU16Le(t.data() + 210 + 2 * row, static_cast<std::uint16_t>(row < 10 ? 1u << row : 0));
  t[277] = 12;                          // car make
  t[278] = 3;                           // car model
  for (int block = 0; block < 10; ++block) {
    WriteU16Le(t.data() + 293 + 2 * block, static_cast<std::uint16_t>(1u << block));  // real channel masks
    WriteU16Le(t.data() + 313 + 2 * block, static_cast<std::uint16_t>(block * 10));   // delay on
    WriteU16Le(t.data() + 333 + 2 * block, static_cast<std::uint16_t>(50));           // delay off
    t[535 + block] = static_cast<std::uint8_t>(static_cast<std::int8_t>(-20 + 5 * block));
  }
  t[546] = 3;                           // time offset +3 h
  WriteU16Le(t.data() + 547, 9600);         // serial port speed
  t[557] = 50;                          // turn-signal period 0.5 s
  t[560] = 30;
  t[573] = 55;                          // working channel 1
  t[574] = 117;                         // working channel 2
  t[575] = 128;
  t[578] = 64;                          // RF coefficient 'P'
  PutText(t, 588, 16, "+79990001122");  // the system's own number
  PutText(t, 604, 48, "internet");
  PutText(t, 652, 24, "gdata");
  PutText(t, 676, 24, "gdata");
  t[700] = 12;                          // server link every 12 h
  return t;
}

Bytes FactoryTProg2() {
  Bytes t(kTProg2Size, 0);
  PutText(t, 0, 18, "XTA210990Y1234567");
  WriteU32Le(t.data() + 18, 150000);   // mileage
  WriteU32Le(t.data() + 22, 4500);     // left to service
  WriteU32Le(t.data() + 26, 15000);    // service interval
  PutText(t, 30, 16, "+74951112233");
  for (std::size_t i = 46; i < kTProg2Size; ++i) t[i] = static_cast<std::uint8_t>(0xA0 + i);  // unit's own bytes
  return t;
}

Bytes FactoryDataLog() {
  Bytes log;
  PutRecord(log, kDataLogSegmentStart, LogTime(2014, 5, 21, 9, 30, 5));
  const std::int16_t rows[][4] = {{1250, -5, 23, 0},   {1248, -7, 24, 1},     {1190, -12, 25, 1},
                                  {-1, -32768, 1, 0},  {32767, 900, -300, 2}, {1201, -3, 26, 0}};
  for (const auto& r : rows) PutRow(log, r[0], r[1], r[2], r[3]);
  PutRecord(log, kDataLogSegmentEnd, kDataLogSegmentEnd);

  PutRecord(log, kDataLogSegmentStart, LogTime(2016, 2, 29, 23, 59, 58));
  for (std::int16_t i = 0; i < 10; ++i) PutRow(log, static_cast<std::int16_t>(1300 - 7 * i), static_cast<std::int16_t>(-40 + i), static_cast<std::int16_t>(i * i), i);
  PutRecord(log, kDataLogSegmentEnd, 0x12345678);  // not an end record: a row whose first word looks like one
  PutRecord(log, kDataLogSegmentEnd, kDataLogSegmentEnd);

  PutRecord(log, kDataLogSegmentStart, LogTime(2024, 12, 31, 18, 0, 0));  // cut short by a power loss
  PutRow(log, 1180, -25, 8, 3);
  PutRow(log, 1175, -26, 9, 3);
  return log;
}

std::uint32_t LogTime(int year, int month, int day, int hour, int minute, int second) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::uint32_t days = 0;
  for (int y = 2000; y < year; ++y) days += (y % 4 == 0) ? 366 : 365;
  for (int m = 1; m < month; ++m) days += static_cast<std::uint32_t>(kDays[m - 1] + (m == 2 && year % 4 == 0 ? 1 : 0));
  days += static_cast<std::uint32_t>(day - 1);
  return days * 86400u + static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second);
}

}  // namespace t4700::sim
