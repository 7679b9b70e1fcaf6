// Table and DataLog streams out of the unit, table writes into it.
#include <gtest/gtest.h>

#include "sim/sim_backend.h"
#include "sim/sim_images.h"
#include "sim_test_util.h"

namespace t4700::sim {
namespace {

// All replies to one command: the header, then whatever the unit streams.
std::vector<Reply> UsbStream(UsbUnit& unit, std::uint8_t code) {
  std::vector<Reply> replies;
  EXPECT_TRUE(unit.Send({code}));
  while (auto r = unit.Fetch()) replies.push_back(*r);
  return replies;
}

std::vector<Reply> RadioStream(ModemDriver& modem, std::uint8_t code) {
  std::vector<Reply> replies;
  EXPECT_TRUE(modem.Send(55, {code}));
  while (auto r = modem.Receive()) replies.push_back(*r);
  return replies;
}

// Joins the data of the 0x80 blocks; checks numbering and counts on the way.
Bytes Collect(const std::vector<Reply>& replies, std::size_t room) {
  Bytes data;
  for (std::size_t i = 1; i < replies.size(); ++i) {
    EXPECT_EQ(replies[i][0], 0x80);
    EXPECT_EQ(ReadU32Le(&replies[i][1]), i);
    EXPECT_LE(replies[i][5], room);
    data.insert(data.end(), replies[i].begin() + 6, replies[i].begin() + 6 + replies[i][5]);
  }
  return data;
}

TEST(SimStream, BlockSizesPerLink) {
  struct Case {
    std::uint8_t code, header;
    bool radio;
    std::size_t firstCount;
    std::size_t blocks;
  } cases[] = {
      {0x22, 0xA2, false, 57, 13},  // 716 = 12 x 57 + 32
      {0x22, 0xA2, true, 26, 28},   // 716 = 27 x 26 + 14
      {0x23, 0xA3, false, 57, 2},
      {0x23, 0xA3, true, 26, 3},
      {0x25, 0xA5, false, 56, 0},   // whole 8-byte records only
      {0x25, 0xA5, true, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.code) << (c.radio ? " radio" : " usb"));
    auto backend = MakeSimBackend(SimOptions{});
    const UnitMemory memory = backend->World().Memory();
    const Bytes& expected = c.code == 0x22 ? memory.tprog : c.code == 0x23 ? memory.tprog2 : memory.dataLog;
    std::vector<Reply> replies;
    if (c.radio) {
      ModemDriver modem(*backend, backend->World());
      modem.Pair();
      replies = RadioStream(modem, c.code);
    } else {
      UsbUnit unit(*backend);
      replies = UsbStream(unit, c.code);
    }
    ASSERT_GE(replies.size(), 2u);
    EXPECT_EQ(replies[0][0], c.header);
    EXPECT_EQ(ReadU32Le(&replies[0][1]), expected.size());
    EXPECT_EQ(ReadU32Le(&replies[0][5]), Crc32Of(expected));
    EXPECT_EQ(replies[1][5], c.firstCount);
    if (c.blocks) {
      EXPECT_EQ(replies.size() - 1, c.blocks);
    }
    if (c.code == 0x25) {
      for (std::size_t i = 1; i < replies.size(); ++i) EXPECT_EQ(replies[i][5] % 8, 0);
    }
    EXPECT_EQ(Collect(replies, c.firstCount), expected);
  }
}

TEST(SimStream, FactoryDataLogHasSegmentsAndAnUnfinishedOne) {
  const Bytes log = FactoryDataLog();
  int starts = 0, ends = 0;
  bool negative = false;
  for (std::size_t i = 0; i + 8 <= log.size(); i += 8) {
    const std::uint32_t first = ReadU32Le(&log[i]), second = ReadU32Le(&log[i + 4]);
    if (first == 0x88888888) ++starts;
    else if (first == 0x77777777 && second == 0x77777777) ++ends;
    else if (static_cast<std::int16_t>(ReadU16Le(&log[i])) < 0 || static_cast<std::int16_t>(ReadU16Le(&log[i + 2])) < 0) negative = true;
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(ends, 2);
  EXPECT_TRUE(negative);
  EXPECT_EQ(ReadU32Le(&log[log.size() - 8]) == 0x77777777, false);  // the last segment has no end
  EXPECT_EQ(LogTime(2000, 1, 1, 0, 0, 0), 0u);
  EXPECT_EQ(LogTime(2000, 2, 29, 0, 0, 0), 59u * 86400);
  EXPECT_EQ(LogTime(2001, 1, 1, 0, 0, 0), 31622400u);
}

TEST(SimStream, FaultsShapeTheStream) {
  // TProg2 over USB is two blocks (57 + 7); TProg over USB is thirteen.
  struct Case {
    const char* knobs;
    std::uint8_t code;
    std::function<void(const std::vector<Reply>&)> check;
  } cases[] = {
      {"dup-blocks", 0x23, [](const auto& r) {
         ASSERT_EQ(r.size(), 5u);
         EXPECT_EQ(r[1], r[2]);
         EXPECT_EQ(r[3], r[4]);
       }},
      {"block-skip", 0x22, [](const auto& r) {
         EXPECT_EQ(ReadU32Le(&r[1][1]), 1u);
         EXPECT_EQ(ReadU32Le(&r[2][1]), 3u);
         EXPECT_EQ(ReadU32Le(&r[13][1]), 14u);
       }},
      {"reorder", 0x22, [](const auto& r) {
         EXPECT_EQ(ReadU32Le(&r[2][1]), 3u);
         EXPECT_EQ(ReadU32Le(&r[3][1]), 2u);
       }},
      {"overlong", 0x22, [](const auto& r) { EXPECT_EQ(r[2][5], 58); }},
      {"wrong-reply", 0x22, [](const auto& r) {
         EXPECT_EQ(r[1][0], 0x80);
         EXPECT_NE(r[2][0], 0x80);
         EXPECT_EQ(r[3][0], 0x80);
       }},
      {"bad-crc", 0x23, [](const auto& r) { EXPECT_NE(ReadU32Le(&r[0][5]), Crc32Of(FactoryTProg2())); }},
      {"silent-after=4", 0x22, [](const auto& r) { EXPECT_EQ(r.size(), 5u); }},
      {"silent-after=0", 0x25, [](const auto& r) { EXPECT_EQ(r.size(), 1u); }},
      {"silent", 0x22, [](const auto& r) { EXPECT_TRUE(r.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knobs);
    auto backend = MakeSimBackend(Options(c.knobs));
    UsbUnit unit(*backend);
    c.check(UsbStream(unit, c.code));
  }
}

TEST(SimStream, StaleUnitRepeatsItsLastReportOverUsbAndFallsSilentOverRadio) {
  {
    auto backend = MakeSimBackend(Options("stale-after=3"));
    UsbUnit unit(*backend);
    ASSERT_TRUE(unit.Send({0x22}));
    std::vector<Reply> replies;
    for (int i = 0; i < 10; ++i) {
      auto r = unit.Fetch();
      ASSERT_TRUE(r);
      replies.push_back(*r);
    }
    EXPECT_EQ(replies[0][0], 0xA2);
    EXPECT_EQ(ReadU32Le(&replies[3][1]), 3u);
    for (std::size_t i = 4; i < replies.size(); ++i) EXPECT_EQ(replies[i], replies[3]) << i;
    // A new command gets its own answer, and then its last report again.
    EXPECT_EQ(unit.Command({0x12})[0], 0x92);
    EXPECT_EQ((*unit.Fetch())[0], 0x92);
  }
  {
    auto backend = MakeSimBackend(Options("stale-after=3"));
    ModemDriver modem(*backend, backend->World());
    modem.Pair();
    EXPECT_EQ(RadioStream(modem, 0x22).size(), 4u);
  }
}

// ---- table writes ----

struct TableWrite {
  std::uint8_t start;
  Bytes table;
  std::size_t blockSize = 24;
};

// Start, numbered blocks, end request built on the last block; returns the 0x90 status.
int WriteTable(UsbUnit& unit, const TableWrite& w, std::uint32_t crc, const std::vector<std::uint32_t>& skip = {}) {
  Reply block{};
  block[0] = w.start;
  WriteU32Le(&block[1], static_cast<std::uint32_t>(w.table.size()));
  WriteU32Le(&block[5], crc);
  EXPECT_TRUE(unit.SendBlock(block));
  auto ready = unit.Fetch();
  EXPECT_TRUE(ready);
  if (!ready || (*ready)[1] != 0) return -1;
  std::uint32_t number = 0;
  for (std::size_t offset = 0; offset < w.table.size(); offset += w.blockSize) {
    const std::size_t n = std::min(w.blockSize, w.table.size() - offset);
    block = Reply{};
    block[0] = 0x00;
    WriteU32Le(&block[1], ++number);
    block[5] = static_cast<std::uint8_t>(n);
    // A count larger than the block holds still goes out; only the bytes that fit are copied.
    std::copy_n(w.table.begin() + static_cast<std::ptrdiff_t>(offset), std::min(n, block.size() - 6),
                block.begin() + 6);
    if (std::find(skip.begin(), skip.end(), number) != skip.end()) continue;
    EXPECT_TRUE(unit.SendBlock(block));
  }
  block[0] = 0x10;
  EXPECT_TRUE(unit.SendBlock(block));
  auto result = unit.Fetch();
  EXPECT_TRUE(result);
  if (!result) return -1;
  EXPECT_EQ((*result)[0], 0x90);
  return (*result)[1];
}

TEST(SimTableWrite, AcceptedWhenLengthAndCrcMatch) {
  auto backend = MakeSimBackend(SimOptions{});
  UsbUnit unit(*backend);
  Bytes table = FactoryTProg();
  table[0] = '8';
  table[700] = 3;
  EXPECT_EQ(WriteTable(unit, {0x02, table}, Crc32Of(table)), 0);
  EXPECT_EQ(backend->World().Memory().tprog, table);

  Bytes table2(64, 0x5A);
  EXPECT_EQ(WriteTable(unit, {0x04, table2}, Crc32Of(table2)), 0);
  EXPECT_EQ(backend->World().Memory().tprog2, table2);
  auto replies = UsbStream(unit, 0x23);
  EXPECT_EQ(Collect(replies, 57), table2);
}

TEST(SimTableWrite, RejectedTransfersLeaveTheTable) {
  auto backend = MakeSimBackend(SimOptions{});
  UsbUnit unit(*backend);
  Bytes table = FactoryTProg();
  table[5] ^= 0xFF;
  EXPECT_EQ(WriteTable(unit, {0x02, table}, Crc32Of(table) ^ 1), 2);           // bad CRC
  EXPECT_EQ(WriteTable(unit, {0x02, table}, Crc32Of(table), {7}), 1);          // a block missing
  EXPECT_EQ(WriteTable(unit, {0x02, table, 58}, Crc32Of(table)), 5);          // blocks larger than a report
  EXPECT_EQ(backend->World().Memory().tprog, FactoryTProg());

  // A wrong length is refused at the start.
  Reply start{};
  start[0] = 0x02;
  WriteU32Le(&start[1], 715);
  ASSERT_TRUE(unit.SendBlock(start));
  auto ready = unit.Fetch();
  ASSERT_TRUE(ready);
  EXPECT_EQ((*ready)[0], 0x82);
  EXPECT_EQ((*ready)[1], 1);
  // An end request with no transfer started: not ready.
  EXPECT_EQ(unit.Command({0x10})[1], 6);
}

TEST(SimTableWrite, RepeatedBlocksAreIgnored) {
  auto backend = MakeSimBackend(SimOptions{});
  UsbUnit unit(*backend);
  Bytes table2(64, 0x11);
  Reply block{};
  block[0] = 0x04;
  WriteU32Le(&block[1], 64);
  WriteU32Le(&block[5], Crc32Of(table2));
  ASSERT_TRUE(unit.SendBlock(block));
  ASSERT_EQ((*unit.Fetch())[1], 0);
  for (std::uint32_t number : {1u, 1u, 2u, 3u, 2u}) {
    block = Reply{};
    WriteU32Le(&block[1], number);
    const std::size_t n = number == 3 ? 16 : 24;
    block[5] = static_cast<std::uint8_t>(n);
    std::fill_n(block.begin() + 6, n, 0x11);
    ASSERT_TRUE(unit.SendBlock(block));
  }
  block[0] = 0x10;
  ASSERT_TRUE(unit.SendBlock(block));
  EXPECT_EQ((*unit.Fetch())[1], 0);
}

TEST(SimTableWrite, FactoryValuesRestoreTheTable) {
  auto backend = MakeSimBackend(SimOptions{});
  UnitMemory memory = backend->World().Memory();
  memory.tprog.assign(716, 0);
  backend->World().SetMemory(memory);
  UsbUnit unit(*backend);
  Reply reply = unit.Command({0x76});
  EXPECT_EQ(reply[0], 0xF6);
  EXPECT_EQ(reply[1], 0);
  EXPECT_EQ(backend->World().Memory().tprog, FactoryTProg());
}

TEST(SimCalibration, StoresPlausibleValues) {
  auto backend = MakeSimBackend(SimOptions{});
  UsbUnit unit(*backend);
  Reply reply = unit.Command({0x17, 0xB0, 0x04});  // 12.00 V
  EXPECT_EQ(reply[0], 0x18);
  EXPECT_EQ(reply[1], 0);
  reply = unit.Command({0x17, 0x00, 0x00});
  EXPECT_NE(reply[1], 0);
  EXPECT_EQ(backend->World().Memory().calibration, 1200);
  unit.Command({0x17, 0x14, 0x05});  // 13.00 V
  EXPECT_EQ(backend->World().Memory().calibration, 1300);
}

}  // namespace
}  // namespace t4700::sim
