/*
 * Drives the table subcommands show, set and diff through the command-line runner on table files
 * written into a temporary folder. Sample fills a main table with one value of each kind the
 * listing shows, and the tests check the listing text, the bytes set writes back and the exit
 * codes. The set test takes its expected list of side changes from a diff run on the same two
 * files, so the two commands must agree. The last test compares both listings with a golden file
 * under tests/cli/golden and rewrites it first when T4700_REGENERATE_GOLDEN is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "ops/file_io.h"
#include "settings/tables.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace t4700::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::CliResult;

// The added newline makes the match end where a listing line ends, so a longer value that begins
// with the same text does not count.
bool Contains(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

class TableFileCommandsTest : public test::TempFolderTest {
 protected:
  // Puts "table" first, so each test passes only the subcommand and its arguments; args is taken
  // by value, so the caller's vector is left alone.
  static CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "table");
    return test::RunCli(args);
  }

  // A table with a few values of every sort the listing shows.
  static StructProgrammTableType Sample() {
    StructProgrammTableType record;
    const std::string phone = "+79001234567";
    std::copy(phone.begin(), phone.end(), record.bytes.begin());
    // Bits 0 and 2 are set and bit 1 is clear, which the show test expects as element 6 on and
    // element 7 off.
    record.bytes[137] = 0b0000'0101;     // elements 6 and 8
    record.bytes[111] = 0x05;            // element 89, a whole-byte flag
    record.SetU16(113, 0x071E);          // element 91, 07:30
    record.bytes[570] = 2;               // element 46
    // The show test expects this value to print as "(no selection)", not as a number.
    record.bytes[576] = 7;               // element 142, no such item
    record.bytes[573] = 40;              // element 144
    record.bytes[574] = 40;              // element 145
    record.bytes[578] = 10;              // element 205
    record.bytes[277] = 0x25;            // element 163
    record.SetU16(284, 0x8011);          // element 193
    // The word at 146 + 2 is inputs row 1; bits 0 and 1 are the INP1-/CH1 and INP2+ columns, and
    // the diff test clears bit 1 to turn INP2+ off.
    record.SetU16(146 + 2, 0x0003);      // inputs: "Тормоз" on INP1-/CH1 and INP2+
    record.SetU16(293, 0x0005);          // block 1: CH1, CH3
    record.SetU16(415, 0x0001);          // block 1 on under condition 0
    record.bytes[535] = 0xEC;            // block 1: -20 degrees
    return record;
  }
};

TEST_F(TableFileCommandsTest, ShowListsElementsGridsAndBlocksAsTheEditorShowsThem) {
  const StructProgrammTableType sample = Sample();
  const std::string file = Write("a.nld", sample.bytes);
  const CliResult result = Run({"show", file});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  const std::string& out = result.out;
  EXPECT_TRUE(out.starts_with("== Общие настройки ==\n"));
  EXPECT_TRUE(Contains(out, "  6  Разрешать получать Дату Время из GSM сети: on"));
  EXPECT_TRUE(Contains(out, "  7  Разрешать использовать алгоритм Постановки/Снятия с ручкой управления: off"));
  EXPECT_TRUE(Contains(out, " 46  Датчик температуры двигателя: Датчик 1_Wire_N3"));
  EXPECT_TRUE(Contains(out, " 51  Номер телефона владельца: \"+79001234567\""));
  EXPECT_TRUE(Contains(out, " 89  Разрешать (глобально) автоматические старты двигателя: on"));
  EXPECT_TRUE(Contains(out, " 91  Время старта двигателя: 07:30"));
  EXPECT_TRUE(Contains(out, "142  Источник сигнала тахометра: (no selection)"));
  EXPECT_TRUE(Contains(out, "163  Марка авто: 25"));
  EXPECT_TRUE(Contains(out, "193  Каналы для пробуждения CAN-шины: OUT1, OUT4K, ZTK_K5"));
  EXPECT_TRUE(Contains(out, "  Тормоз: INP1-/CH1, INP2+"));
  EXPECT_TRUE(Contains(out, "  Баг.отсек: -"));
  EXPECT_TRUE(Contains(out, "Блок 1:\n  Канал для блока: CH1, CH3\n  Условия, вкл.: В режиме охраны (тревоге)"));
  EXPECT_TRUE(Contains(out, "  Температура: -20"));
  EXPECT_TRUE(Contains(out, "Блок 10:"));
  // Show must leave the file byte for byte as it was.
  EXPECT_EQ(Read(file), Bytes(sample.bytes.begin(), sample.bytes.end())) << "show never writes";
}

TEST_F(TableFileCommandsTest, ShowTable2) {
  StructProgrammTable2Type record;
  const std::string vin = "XTA21099";
  std::copy(vin.begin(), vin.end(), record.bytes.begin());
  record.SetU32(18, 150000);
  const CliResult result = Run({"show", "--table2", Write("t2.bin", record.bytes)});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // The whole listing is compared: elements that were never set print as 0 or as an empty quoted
  // string.
  EXPECT_EQ(result.out,
            "== Настройки сообщений для сервиса ==\n"
            "512  VIN: \"XTA21099\"\n"
            "513  Текущий пробег (км): 150000\n"
            "514  Осталось до сервисного ТО (км): 0\n"
            "515  Межсервисный интервал ТО(км): 0\n"
            "516  Номер сервисного центра: \"\"\n");
}

// Sets eight elements of different kinds in one call, then checks the exact bytes written,
// including byte 111, which no argument names.
TEST_F(TableFileCommandsTest, SetStoresWhatTheEditorWouldStore) {
  const StructProgrammTableType sample = Sample();
  const std::string file = Write("a.nld", sample.bytes);
  const CliResult result =
      Run({"set", file, "6=off", "91=23:05", "163=12", "164=ab", "193=OUT2,ZTK_K5", "144=300", "142=1", "52=+7 (900) 12"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_TRUE(Contains(result.out, "6 Разрешать получать Дату Время из GSM сети: off"));
  // 300 is above the 6-126 range in the caption, so the listing reports, and the file keeps, 126.
  EXPECT_TRUE(Contains(result.out, "144 Номер рабочего канала 1(после изменения необходимо перепрописать все "
                                   "устройства 2400!!!)(6-126): 126"));

  StructProgrammTableType expected = sample;
  expected.bytes[137] = 0b0000'0100;
  expected.bytes[111] = 0x01;          // the editor writes a whole-byte flag as 0 or 1
  // The hour is in the high byte and the minute in the low byte: 23:05 is 0x17, 0x05, as the
  // sample's 0x071E was 07:30.
  expected.SetU16(113, 0x1705);
  // "163=12" is read as two hex digits, so byte 277 becomes 0x12, not 12 decimal; "164=ab" gives
  // 0xAB in the next byte.
  expected.bytes[277] = 0x12;
  expected.bytes[278] = 0xAB;
  // ZTK_K5 is bit 15 and OUT2 bit 1; the sample's OUT1 and OUT4K bits are cleared, so the list
  // replaces the old one.
  expected.SetU16(284, 0x8002);
  expected.bytes[573] = 126;
  expected.bytes[576] = 1;
  const std::string phone = "+7 (900) 12";
  // Element 52 is text starting at byte 16.
  std::copy(phone.begin(), phone.end(), expected.bytes.begin() + 16);
  EXPECT_EQ(Read(file), Bytes(expected.bytes.begin(), expected.bytes.end()));
}

TEST_F(TableFileCommandsTest, SetListsEveryOtherChangeTheEditorsRulesMade) {
  StructProgrammTableType sample = Sample();
  // The word is little-endian, so 0xF8 is the high byte, at 151, which the diff below expects to
  // become 0x00.
  sample.SetU16(146 + 4, 0xF801);  // inputs row 2: bits 11..15 have no column and are stored as 0
  const std::string original = Write("original.nld", sample.bytes);
  const std::string file = Write("a.nld", sample.bytes);
  const CliResult result = Run({"set", file, "6=off"});
  ASSERT_EQ(result.status, kExitOk) << result.err;

  // Everything table diff finds but the named element, between "Also changed" and "Written".
  const CliResult diff = Run({"diff", original, file});
  // The expected block is every line of diff except the one for element 6, each indented by two
  // spaces.
  std::string expected = "Also changed by the editor's rules:\n";
  std::istringstream lines(diff.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("6 ", 0) != 0) expected += "  " + line + "\n";
  }
  EXPECT_NE(expected.find("byte 111: 0x05 -> 0x01"), std::string::npos) << expected;
  EXPECT_NE(expected.find("byte 151: 0xF8 -> 0x00"), std::string::npos) << expected;
  // The list has to sit between the line for element 6 and "Written ", in that order.
  EXPECT_NE(result.out.find("6 Разрешать получать Дату Время из GSM сети: off\n" + expected + "Written "),
            std::string::npos)
      << result.out;

  // A set that the rules leave alone says nothing more.
  const CliResult again = Run({"set", file, "6=on"});
  EXPECT_EQ(again.out.find("Also changed"), std::string::npos) << again.out;
}

TEST_F(TableFileCommandsTest, SetRefusesWhatTheEditorWouldNotTakeAndLeavesTheFile) {
  const StructProgrammTableType sample = Sample();
  const std::string file = Write("a.nld", sample.bytes);
  // A command with one bad assignment writes nothing, not even its valid ones such as "6=on" in
  // the first entry.
  const std::vector<std::vector<std::string>> refused = {
      {"set", file, "6=on", "213=1"},      // no such element
      {"set", file, "91=7:3"},             // the mask needs four digits
      {"set", file, "163=G1"},             // two hex digits
      {"set", file, "163=123"},
      {"set", file, "6=maybe"},
      {"set", file, "46=11"},              // 11 items: 0..10
      {"set", file, "193=OUT1,NOPE"},
      {"set", file, "6"},
  };
  for (const auto& args : refused) {
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, kExitUsage) << args.back();
    EXPECT_FALSE(result.err.empty()) << args.back();
  }
  // The file must be unchanged after all the refused commands.
  EXPECT_EQ(Read(file), Bytes(sample.bytes.begin(), sample.bytes.end()));

  // One byte short of the 716 that a main table needs; the error has to name that size.
  const Bytes shortFile(715, 0);
  const CliResult wrongSize = Run({"set", Write("short.nld", shortFile), "6=on"});
  EXPECT_EQ(wrongSize.status, kExitUsage);
  EXPECT_NE(wrongSize.err.find("716"), std::string::npos);
}

TEST_F(TableFileCommandsTest, SetTable2) {
  StructProgrammTable2Type record;
  // Bytes 46..63 hold their own index, so a set that touched them would show in the byte
  // comparison.
  for (std::size_t i = 46; i < 64; ++i) record.bytes[i] = static_cast<std::uint8_t>(i);
  const std::string file = Write("t2.bin", record.bytes);
  const CliResult result = Run({"set", "--table2", file, "513=150000", "512=ABCDEFGHJKLMNPRSTUVW"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  StructProgrammTable2Type expected = record;
  // The 20-character argument is kept only up to its first 17 characters.
  const std::string vin = "ABCDEFGHJKLMNPRST";
  std::copy(vin.begin(), vin.end(), expected.bytes.begin());
  expected.SetU32(18, 150000);
  EXPECT_EQ(Read(file), Bytes(expected.bytes.begin(), expected.bytes.end()));
}

TEST_F(TableFileCommandsTest, DiffNamesElementsCellsBlockFieldsAndUnboundBytes) {
  const StructProgrammTableType a = Sample();
  StructProgrammTableType b = a;
  b.bytes[137] = 0b0000'0001;          // element 8 off
  b.SetU16(146 + 2, 0x0001);           // "Тормоз" leaves INP2+
  b.SetU16(423, 0x0008);               // "Блок 4" on under condition 2
  b.bytes[97] |= 0x02;                 // a bit no element shows
  b.bytes[101] = 0x05;                 // an unbound byte
  const std::string fileA = Write("a.nld", a.bytes);
  const std::string fileB = Write("b.nld", b.bytes);

  const CliResult result = Run({"diff", fileA, fileB});
  // Files that differ end with kExitFailed; identical files end with kExitOk and print nothing.
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.out,
            "8 Разрешить режим AntiHiJack (глушить без метки): on -> off\n"
            "Настройка входов / Тормоз / INP2+: on -> off\n"
            "Блок 4 / Условия, вкл. / При включенном зажигании: off -> on\n"
            "byte 97: 0x00 -> 0x02\n"
            "byte 101: 0x00 -> 0x05\n");

  const CliResult same = Run({"diff", fileA, fileA});
  EXPECT_EQ(same.status, kExitOk);
  EXPECT_EQ(same.out, "");
}

TEST_F(TableFileCommandsTest, DiffOfUnreadableFilesIsAnError) {
  const std::string fileA = Write("a.nld", Sample().bytes);
  const Bytes table2(64, 0);
  const std::string wrongSize = Write("t2.bin", table2);
  // A 64-byte file is a table 2, so it is refused as a main table, while diffing it with --table2
  // succeeds.
  EXPECT_EQ(Run({"diff", fileA, wrongSize}).status, kExitUsage);
  EXPECT_EQ(Run({"diff", fileA, (folder_ / "missing.nld").string()}).status, kExitUsage);
  EXPECT_EQ(Run({"diff", "--table2", wrongSize, wrongSize}).status, kExitOk);
}

// Every caption, page and value text of both tables in one listing, so that a
// changed caption or item name shows as a diff of a file under tests/. To
// change it on purpose: T4700_REGENERATE_GOLDEN=1 build/tests/cli_tests
// --gtest_filter='*GoldenListing*', then review the diff.
TEST_F(TableFileCommandsTest, ShowOfBothTablesMatchesTheGoldenListing) {
  const StructProgrammTableType sample = Sample();
  StructProgrammTable2Type table2;
  // i * 7 wraps when cast to a byte, so each element gets a different, nonzero value.
  for (std::size_t i = 0; i < table2.bytes.size(); ++i) table2.bytes[i] = static_cast<std::uint8_t>(i * 7);
  const CliResult first = Run({"show", Write("golden.nld", sample.bytes)});
  const CliResult second = Run({"show", "--table2", Write("golden2.bin", table2.bytes)});
  ASSERT_EQ(first.status, kExitOk) << first.err;
  ASSERT_EQ(second.status, kExitOk) << second.err;
  const std::string listing = "# t4700 table show\n" + first.out + "# t4700 table show --table2\n" + second.out;
  const fs::path golden = fs::path(T4700_SOURCE_DIR) / "tests/cli/golden/table_show.txt";
  // After a rewrite the comparison below reads back the new file, so it passes; the change is
  // checked by reviewing the file's diff.
  if (std::getenv("T4700_REGENERATE_GOLDEN") != nullptr) {
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(golden, listing, error)) << error;
  }
  const Bytes expected = Read(golden.string());
  EXPECT_EQ(listing, std::string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace t4700::cli
