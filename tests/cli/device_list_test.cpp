#include "cli/device_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "link/system_hid_backend.h"
#include "support/fake_backend.h"

namespace t4700::cli {
namespace {

using ::testing::HasSubstr;

struct DeviceListCase {
  const char* name;
  const char* unitOpenError;  // "" = the unit opens
  bool hint;
};

class DeviceListTest : public ::testing::TestWithParam<DeviceListCase> {};

TEST_P(DeviceListTest, ListsEveryDeviceAndHintsAtTheUdevRulesOnlyWhenPermissionIsMissing) {
  const DeviceListCase& c = GetParam();
  test::FakeHid hid;
  // A keyboard nobody may open must not bring the hint: it is not ours.
  hid.SetDevices({{"/dev/hidraw0", "USB Keyboard", HidAccess::ReadWrite, std::string(kNoPermissionError) + "/dev/hidraw0"},
                  {"/dev/hidraw1", "T-4700_CFG", HidAccess::ReadWrite, c.unitOpenError}});
  std::unique_ptr<HidBackend> backend = hid.MakeBackend();
  std::ostringstream out, err;
  EXPECT_EQ(PrintDeviceList(*backend, out, err), 0);
  EXPECT_EQ(out.str(), "USB Keyboard\nT-4700_CFG\n");
  if (c.hint) {
    EXPECT_THAT(err.str(), HasSubstr("no permission to open T-4700_CFG (/dev/hidraw1)"));
    EXPECT_THAT(err.str(), HasSubstr("70-t4700.rules"));
    EXPECT_THAT(err.str(), HasSubstr("udevadm control --reload && sudo udevadm trigger"));
  } else {
    EXPECT_EQ(err.str(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceListTest,
    ::testing::Values(DeviceListCase{"UnitOpens", "", false},
                      DeviceListCase{"UnitRefusedForPermission", "нет прав на чтение и запись /dev/hidraw1", true},
                      DeviceListCase{"UnitBusyForAnotherReason", "/dev/hidraw1: Device or resource busy", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace t4700::cli
