#include "link/hidapi_backend.h"
#include "link/wide_text.h"

#include <gtest/gtest.h>

namespace t4700 {
namespace {

TEST(HidapiBackendTest, WideProductStringsBecomeUtf8) {
  EXPECT_EQ(WideToUtf8(L"USBQRT-3         "), "USBQRT-3         ");
  EXPECT_EQ(WideToUtf8(L"Модем \u20AC"), "Модем \xE2\x82\xAC");
  EXPECT_EQ(WideToUtf8(L""), "");
  EXPECT_EQ(WideToUtf8(nullptr), "");
}

TEST(HidapiBackendTest, ListsTheMachinesDevicesAndRefusesAPathThatIsNone) {
  std::unique_ptr<HidBackend> backend = CreateHidapiBackend();
  for (const HidDeviceInfo& device : backend->Enumerate()) {
    EXPECT_FALSE(device.path.empty());
    EXPECT_FALSE(device.product.empty());  // a device without a product string is listed by its path
  }
  std::string error;
  EXPECT_EQ(backend->Open("/dev/no-such-hidraw", &error), nullptr);
  EXPECT_NE(error.find("/dev/no-such-hidraw"), std::string::npos);
}

}  // namespace
}  // namespace t4700
