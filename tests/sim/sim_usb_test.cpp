// The virtual unit on USB: listing, the information reply, restarts.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/sim_backend.h"
#include "sim_test_util.h"

namespace t4700::sim {
namespace {

TEST(SimEnumerate, ListsUnitAndModemByDefault) {
  auto backend = MakeSimBackend(SimOptions{});
  auto list = backend->Enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].product, "T-4700_CFG");
  EXPECT_EQ(list[1].product, "USBQRT-3         ");
  EXPECT_EQ(list[1].product.size(), 17u);
}

TEST(SimEnumerate, KnobsDecideWhatIsPlugged) {
  struct Case {
    const char* knobs;
    std::vector<std::string> products;
  } cases[] = {
      {"no-unit", {"USBQRT-3         "}},
      {"radio-only", {"USBQRT-3         "}},
      {"no-modem", {"T-4700_CFG"}},
      {"boot,no-modem", {"T-4700_boot"}},
      {"two-units,no-modem", {"T-4700_boot", "T-4700_CFG"}},
  };
  for (const Case& c : cases) {
    auto backend = MakeSimBackend(Options(c.knobs));
    std::vector<std::string> products;
    for (const auto& d : backend->Enumerate()) products.push_back(d.product);
    EXPECT_EQ(products, c.products) << c.knobs;
  }
}

TEST(SimUsb, DeviceInfoRoundTrip) {
  auto backend = MakeSimBackend(SimOptions{});
  UsbUnit unit(*backend);
  Reply reply = unit.Command({0x12});
  EXPECT_EQ(reply[0], 0x92);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[1]), 12), "T-4700      ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[13]), 8), "01.04.12");
  EXPECT_EQ(ReadU32Le(&reply[21]), 0x00A1B2C3u);
  EXPECT_EQ(reply[29], 0);
}

TEST(SimUsb, UnknownCodeIsNotSupportedAndNoReplyCommandsLeaveNothing) {
  auto backend = MakeSimBackend(SimOptions{});
  UsbUnit unit(*backend);
  EXPECT_EQ(unit.Command({0x42})[0], 0xF0);
  EXPECT_EQ(unit.Command({0x01})[0], 0xF0);  // a loader command in configuration mode
  ASSERT_TRUE(unit.Send({0xFF}));
  EXPECT_FALSE(unit.Fetch());  // keep-alive has no reply
}

TEST(SimUsb, WriteNeedsReportIdOne) {
  auto backend = MakeSimBackend(SimOptions{});
  std::string error;
  auto device = backend->Open(backend->Enumerate()[0].path, &error);
  ASSERT_TRUE(device);
  std::uint8_t report[64] = {2, 0x12};
  EXPECT_FALSE(device->Write(report, sizeof report));
}

}  // namespace
}  // namespace t4700::sim
