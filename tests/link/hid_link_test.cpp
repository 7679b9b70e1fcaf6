#include "link/hid_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "support/fake_backend.h"

namespace t4700 {
namespace {

using test::FakeHid;
using test::Report;
using test::WaitUntil;

class HidLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.OnAfterReceive = [this](const std::uint8_t* data, std::size_t size) {
      std::lock_guard lock(mutex);
      received.emplace_back(data, data + size);
    };
    link.OnClose = [this] { ++closes; };
  }

  void Open(int index) {
    link.RefreshDeviceList();
    link.SetDeviceIndex(index);
    link.SetActive(true);
  }

  std::vector<Report> Received() {
    std::lock_guard lock(mutex);
    return received;
  }

  FakeHid hid;
  std::mutex mutex;
  std::vector<Report> received;
  std::atomic<int> closes{0};
  THidLink link{hid.MakeBackend()};
};

TEST_F(HidLinkTest, ListsEveryDeviceAsNamedAndOpensTheChosenOne) {
  hid.SetDevices({{"/dev/a", "T-4700_CFG"}, {"/dev/b", "T-4700_CFG"}, {"/dev/c", "USBQRT-3         "}});
  link.RefreshDeviceList();
  EXPECT_EQ(link.DeviceList(), (std::vector<std::string>{"T-4700_CFG", "T-4700_CFG", "USBQRT-3         "}));

  Open(1);
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(hid.OpenPath(), "/dev/b");
}

TEST_F(HidLinkTest, DeliversInputReportsWholeOnTheReaderThread) {
  hid.SetDevices({{"/dev/a", "modem"}});
  Open(0);
  Report report(64);
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_TRUE(hid.Push(report));
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0], report);  // report ID byte included
}

TEST_F(HidLinkTest, ClosingFiresOnCloseOnceAndOnlyWhenOpen) {
  hid.SetDevices({{"/dev/a", "unit"}});
  link.SetActive(false);
  EXPECT_EQ(closes, 0);

  Open(0);
  link.SetActive(false);
  link.SetActive(false);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(link.Active());
  std::uint8_t report[64] = {1};
  EXPECT_FALSE(link.Write(report, sizeof report));
  EXPECT_FALSE(link.GetInputReport(report, sizeof report));
}

TEST_F(HidLinkTest, WriteOnlyDeviceOpensWithoutReader) {
  hid.SetDevices({{"/dev/a", "unit", HidAccess::Write}});
  Open(0);
  EXPECT_TRUE(link.Active());
  EXPECT_FALSE(hid.Push(Report(64, 7)));
  std::uint8_t report[64] = {1, 0x12};
  EXPECT_TRUE(link.Write(report, sizeof report));
  EXPECT_TRUE(Received().empty());
  link.SetActive(false);
  EXPECT_EQ(closes, 1);
}

TEST_F(HidLinkTest, DevicesThatCannotBeOpenedAreLeftOutOfTheListWithTheirReason) {
  hid.SetDevices({{"/dev/a", "unit", HidAccess::ReadWrite, "no permission for /dev/a"}, {"/dev/b", "modem"}});
  link.RefreshDeviceList();
  EXPECT_EQ(link.DeviceList(), std::vector<std::string>{"modem"});
  ASSERT_EQ(link.RefusedDevices().size(), 1u);
  EXPECT_EQ(link.RefusedDevices()[0].product, "unit");
  EXPECT_EQ(link.RefusedDevices()[0].reason, "no permission for /dev/a");
  Open(0);
  EXPECT_EQ(hid.OpenPath(), "/dev/b");
}

TEST_F(HidLinkTest, OpenFailureLeavesLinkClosedWithReason) {
  hid.SetDevices({{"/dev/a", "unit"}});
  link.RefreshDeviceList();
  hid.SetDevices({});  // gone between the listing and the open
  link.SetActive(true);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.LastOpenError(), "no such device: /dev/a");
  link.SetActive(false);
  EXPECT_EQ(closes, 0);

  link.SetDeviceIndex(5);  // nothing there
  link.SetActive(true);
  EXPECT_FALSE(link.Active());
  EXPECT_FALSE(link.LastOpenError().empty());
}

TEST_F(HidLinkTest, UnpluggedDeviceClosesTheLinkOnceAndCanBeOpenedAgain) {
  hid.SetDevices({{"/dev/a", "unit"}});
  Open(0);
  hid.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return closes == 1; }));
  EXPECT_FALSE(link.Active());
  link.SetActive(false);  // closed already: no second OnClose
  EXPECT_EQ(closes, 1);

  hid.SetDevices({{"/dev/a", "unit"}});
  Open(0);
  EXPECT_TRUE(link.Active());
  ASSERT_TRUE(hid.Push(Report(64, 1)));
  EXPECT_EQ(Received().size(), 1u);
}

TEST_F(HidLinkTest, HandlerMayCloseTheLinkFromTheReaderThread) {
  hid.SetDevices({{"/dev/a", "unit"}});
  link.OnAfterReceive = [this](const std::uint8_t*, std::size_t) { link.SetActive(false); };
  Open(0);
  ASSERT_TRUE(hid.Push(Report(64, 1)));
  ASSERT_TRUE(WaitUntil([&] { return closes == 1; }));
  EXPECT_FALSE(link.Active());
  Open(0);  // joins the finished reader before starting a new one
  EXPECT_TRUE(link.Active());
}

TEST_F(HidLinkTest, DestroyingAnOpenLinkStopsTheReaderWithoutOnClose) {
  hid.SetDevices({{"/dev/a", "unit"}});
  auto owned = std::make_unique<THidLink>(hid.MakeBackend());
  int ownedCloses = 0;
  owned->OnClose = [&] { ++ownedCloses; };
  owned->RefreshDeviceList();
  owned->SetActive(true);
  ASSERT_TRUE(owned->Active());
  owned.reset();
  EXPECT_EQ(ownedCloses, 0);
  EXPECT_EQ(hid.OpenPath(), "");
}

}  // namespace
}  // namespace t4700
