// What only the main window shows: its controls, its menu states, its log and
// the refusal of a second command while one runs.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <set>
#include <thread>

#include "app/window_font.h"
#include "support/fake_backend.h"
#include "window_fixture.h"

using t4700::gui::TfMain;
using t4700::gui::test::WindowFixture;
using t4700::test::FakeHid;

namespace {

// Log line written whenever a command or a close is refused while an operation runs; the tests
// compare whole log lines against it, so the text must match exactly.
const char kBusyLine[] = "Команда отклонена: дождитесь окончания текущей операции.";

// Items that must stay usable in every connection state.
const QStringList kAlwaysItems = {
    "MenuConnectPodmenuQRT", "MenuConnectPodmenuUSB", "MenuConnectPodmenuMonitoringMsg",
    "MenuNastrPodmenuLoadFile", "MenuNastrPodmenuSaveFile",
};
// Every item that depends on a device, fifteen in all; EnabledDeviceItems inspects exactly these,
// so an item left out here is never checked by any state test.
const QStringList kDeviceItems = {
    "MenuConnectPodmenuQRTExit",
    "MenuNastrPodmenuReadTProg",
    "MenuNastrPodmenuWriteTProg",
    "MenuFirmwarePodmenuGotoBoot",
    "MenuFirmwarePodmenuUpload",
    "MenuFirmwarePodmenuDeviceInfo",
    "MenuVoicePodmenuUpload",
    "MenuVoicePodmenuCheckCRC",
    "MenuVoicePodmenuVoiceInfo",
    "MenuSpecFunctionPodmenuCalibrationUfeed",
    "MenuSpecFunctionPodmenuReadDataLog",
    "MenuSpecFunctionPodmenuReadTProg2",
    "MenuSpecFunctionPodmenuWriteTProg2",
    "MenuSpecFunctionPodmenuReset",
    "MenuSpecFunctionPodmenuFactoryDefaultTProg",
};
// The thirteen items of kDeviceItems minus the radio exit and the firmware upload, which are the
// items the config rows expect enabled.
const QStringList kConfigModeItems = {
    "MenuNastrPodmenuReadTProg",          "MenuNastrPodmenuWriteTProg",
    "MenuFirmwarePodmenuGotoBoot",        "MenuFirmwarePodmenuDeviceInfo",
    "MenuVoicePodmenuUpload",             "MenuVoicePodmenuCheckCRC",
    "MenuVoicePodmenuVoiceInfo",          "MenuSpecFunctionPodmenuCalibrationUfeed",
    "MenuSpecFunctionPodmenuReadDataLog", "MenuSpecFunctionPodmenuReadTProg2",
    "MenuSpecFunctionPodmenuWriteTProg2", "MenuSpecFunctionPodmenuReset",
    "MenuSpecFunctionPodmenuFactoryDefaultTProg",
};

// Returns a set so that comparisons ignore menu order; each name must resolve to an action, since
// MenuItem's result is dereferenced unchecked.
std::set<QString> EnabledDeviceItems(TfMain& window) {
  std::set<QString> enabled;
  for (const QString& name : kDeviceItems) {
    if (window.MenuItem(name)->isEnabled()) enabled.insert(name);
  }
  return enabled;
}

// A hidden action counts as disabled in Qt; the monitoring item is hidden by default.
bool AlwaysItemUsable(TfMain& window, const QString& name) {
  QAction* item = window.MenuItem(name);
  return item->isEnabled() || !item->isVisible();
}

// Builds a 32-byte reply: byte 0 is 0x92, the 12-character name fills bytes 1 to 12, the
// 8-character version fills bytes 13 to 20, bytes 21 to 28 stay zero, and byte 29 carries the
// argument; the boot-mode test passes 1 and the config tests pass 0.
std::vector<std::uint8_t> InfoReply(std::uint8_t boot) {
  std::vector<std::uint8_t> reply(32, 0);
  reply[0] = 0x92;
  const std::string name = "T-4700_CFG  ";
  const std::string version = "3.37.012";
  std::copy(name.begin(), name.end(), reply.begin() + 1);
  std::copy(version.begin(), version.end(), reply.begin() + 13);
  reply[29] = boot;
  return reply;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsSitAtTheirPlaces() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    // The window height below is the 382-pixel client area plus the menu bar's hinted height, and
    // equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(w.windowTitle(), QStringLiteral("T4700 2400MHz Vazedero v3.37"));
    QCOMPARE(w.centralWidget()->size(), QSize(694, 382));
    QCOMPARE(w.size(), QSize(694, 382 + w.menuBar()->sizeHint().height()));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // The log spans 4 to 309 vertically; the bars, the label and the button below stack down to
    // 345 + 28 = 373, inside the 382-pixel client height.
    QCOMPARE(w.Memo1()->geometry(), QRect(4, 4, 686, 305));
    QVERIFY(w.Memo1()->isReadOnly());
    QCOMPARE(w.Memo1()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(w.Memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The log keeps its columns whatever fonts the machine has.
    const QFontMetrics logMetrics = w.Memo1()->fontMetrics();
    // Equal advances for a narrow and a wide letter are the monospace check; the same test is used
    // by HasEvenAdvances below.
    QCOMPARE(logMetrics.horizontalAdvance(QLatin1Char('i')), logMetrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(QFontInfo(w.Memo1()->font()).pointSize(), 8);
    QCOMPARE(w.ProgressBar2()->geometry(), QRect(4, 315, 665, 9));
    // The label sits right of ProgressBar2, whose 4 + 665 = 669 ends before x = 675.
    QCOMPARE(w.Label1()->pos(), QPoint(675, 311));
    QCOMPARE(w.Label1()->text(), QStringLiteral("???"));
    QCOMPARE(w.ProgressBar1()->geometry(), QRect(4, 330, 686, 9));
    QCOMPARE(w.ButtonBreak()->geometry(), QRect(4, 345, 686, 28));
    QCOMPARE(w.ButtonBreak()->text(), QStringLiteral("Break"));
    // Timer1 is the keep-alive and Timer2 the monitoring poll, as TimersFollowTheCore shows;
    // neither may run before a connect.
    QCOMPARE(w.Timer1()->interval(), 90000);
    QCOMPARE(w.Timer2()->interval(), 50);
    QVERIFY(!w.Timer1()->isActive());
    QVERIFY(!w.Timer2()->isActive());
    // Nothing of the client area spills out of it.
    for (QWidget* child : w.centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // The child's object name is printed on failure so the offending widget is identifiable.
      QVERIFY2(w.centralWidget()->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
  }

  // Where the log's family resolves to a proportional face, the system's
  // fixed font of the same size stands in.
  void ProportionalLogFontGivesWayToAFixedOne() {
    QFont proportional(QStringLiteral("sans-serif"), 8);
    proportional.setStyleHint(QFont::SansSerif);
    // Where even a sans-serif request yields equal advances, there is no proportional face to test
    // the fallback with, so the test is skipped rather than passing trivially.
    if (t4700::gui::HasEvenAdvances(proportional)) QSKIP("no proportional font on this machine");
    // FixedPitchOr must hand back a font with even advances while keeping the requested 8-point
    // size.
    const QFont chosen = t4700::gui::FixedPitchOr(proportional);
    QVERIFY(t4700::gui::HasEvenAdvances(chosen));
    QCOMPARE(QFontInfo(chosen).pointSize(), 8);
  }

  void MenusCarryTheirNamesAndCaptions() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    const QList<QPair<QString, QString>> menus = {
        {"MenuConnect", "Соединение"},   {"MenuNastr", "Настройки"},       {"MenuFirmware", "Основное ПО"},
        {"MenuVoice", "Голосовое ПО"}, {"MenuSpecFunction", "Спец.функции"},
    };
    const QList<QAction*> bar = w.menuBar()->actions();
    // Exactly five top-level menus, in this order; an added menu fails here before the per-menu
    // checks run.
    QCOMPARE(bar.size(), menus.size());
    for (int i = 0; i < menus.size(); ++i) {
      QCOMPARE(bar[i]->menu()->objectName(), menus[i].first);
      QCOMPARE(bar[i]->text(), menus[i].second);
    }
    const QList<QPair<QString, QString>> items = {
        {"MenuConnectPodmenuQRT", "Соединение через QRT по 2400MHz"},
        {"MenuConnectPodmenuQRTExit", "Выход из режима соединения по 2400MHz"},
        {"MenuConnectPodmenuUSB", "Соединение через USB"},
        {"MenuConnectPodmenuMonitoringMsg", "Режим мониторинга служебных сообщений"},
        {"MenuNastrPodmenuReadTProg", "Прочитать таблицу программирования из устройства"},
        {"MenuNastrPodmenuWriteTProg", "Записать таблицу программирования в устройство"},
        {"MenuNastrPodmenuLoadFile", "Загрузить таблицу программирования из файла"},
        {"MenuNastrPodmenuSaveFile", "Сохранить таблицу программирования в файл"},
        {"MenuFirmwarePodmenuGotoBoot", "Перейти в режим обновления основного ПО"},
        {"MenuFirmwarePodmenuUpload", "Загрузка файла ПО (*.pld)"},
        {"MenuFirmwarePodmenuDeviceInfo", "Информация об устройстве"},
        {"MenuVoicePodmenuUpload", "Загрузка файла Голоса (*.bin)"},
        {"MenuVoicePodmenuCheckCRC", "Проверка CRC голоса в системе"},
        {"MenuVoicePodmenuVoiceInfo", "Информация о голосовом ПО"},
        {"MenuSpecFunctionPodmenuCalibrationUfeed", "Калибровать показания напряжения"},
        {"MenuSpecFunctionPodmenuReadDataLog", "Прочитать DataLog"},
        {"MenuSpecFunctionPodmenuReadTProg2", "Прочитать таблицу программирования 2 из устройства"},
        {"MenuSpecFunctionPodmenuWriteTProg2", "Записать таблицу программирования 2 в устройство"},
        {"MenuSpecFunctionPodmenuReset", "Сброс устройства"},
        {"MenuSpecFunctionPodmenuFactoryDefaultTProg", "Установить заводские установки таблицы программирования"},
    };
    // Collects item names across all menus in bar order, so the comparison below checks both which
    // items exist and their order, with the separate menus concatenated.
    QStringList inOrder;
    for (QAction* menu : bar) {
      for (QAction* item : menu->menu()->actions()) {
        // An item whose property "addition" is true is left out of the order check.
        if (!item->property("addition").toBool()) inOrder << item->objectName();  // our own items come last
      }
    }
    QStringList expectedOrder;
    for (const auto& [name, caption] : items) {
      expectedOrder << name;
      // A null action fails with the item's name instead of crashing at text().
      QAction* item = w.MenuItem(name);
      QVERIFY2(item != nullptr, qPrintable(name));
      QCOMPARE(item->text(), caption);
    }
    QCOMPARE(inOrder, expectedOrder);
  }

  void StartsWithTheDeviceCommandsDisabled() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    // A fresh window has no device, so none of the fifteen device items nor the Break button may
    // be enabled.
    QVERIFY(EnabledDeviceItems(f.fMain()).empty());
    QVERIFY(!f.fMain().ButtonBreak()->isEnabled());
    for (const QString& name : kAlwaysItems) QVERIFY(AlwaysItemUsable(f.fMain(), name));
  }

  void EnabledItemsFollowTheConnectionState_data() {
    QTest::addColumn<bool>("radioConnected");
    QTest::addColumn<bool>("usbConnected");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("monitoring");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("breakEnabled");

    const QStringList bootItems = {"MenuFirmwarePodmenuDeviceInfo", "MenuFirmwarePodmenuUpload"};
    QStringList configItems = kConfigModeItems;
    QStringList bothItems = kConfigModeItems + QStringList{"MenuFirmwarePodmenuUpload"};
    // In boot mode only device information and firmware upload are enabled, and Break stays
    // disabled; over radio the exit item is added.
    QTest::newRow("boot over usb") << false << true << true << false << false << true << bootItems << false;
    QTest::newRow("boot over radio") << true << false << true << false << false << true
                                     << bootItems + QStringList{"MenuConnectPodmenuQRTExit"} << false;
    // Config mode enables all of kConfigModeItems and the Break button.
    QTest::newRow("config over usb") << false << true << false << true << false << true << configItems << true;
    QTest::newRow("config over radio") << true << false << false << true << false << true
                                       << configItems + QStringList{"MenuConnectPodmenuQRTExit"} << true;
    // With both modes set the set is the config items plus firmware upload, which is every device
    // item except the radio exit.
    QTest::newRow("boot and config") << false << true << true << true << false << true << bothItems << true;
    // A radio link with neither mode set leaves only the exit item, so the user can still leave
    // the link.
    QTest::newRow("radio without answer") << true << false << false << false << false << true
                                          << QStringList{"MenuConnectPodmenuQRTExit"} << false;
    // Monitoring and a disconnected config state both end with nothing enabled, even though the
    // config flag is still set in the second row.
    QTest::newRow("monitoring") << false << false << false << false << true << false << QStringList{} << false;
    QTest::newRow("config, then disconnected") << false << true << false << true << false << false << QStringList{}
                                               << false;
  }

  void EnabledItemsFollowTheConnectionState() {
    QFETCH(bool, radioConnected);
    QFETCH(bool, usbConnected);
    QFETCH(bool, boot);
    QFETCH(bool, config);
    QFETCH(bool, monitoring);
    QFETCH(bool, connected);
    QFETCH(QStringList, enabled);
    QFETCH(bool, breakEnabled);

    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    // Start from everything a previous state may have enabled.
    w.session().link.State().ConfigMode = true;
    w.session().link.State().BootMode = true;
    w.session().link.State().RadioConnected = true;
    w.EnableMenus(true);

    t4700::LinkState& state = w.session().link.State();
    state.RadioConnected = radioConnected;
    // RadioMode mirrors RadioConnected so each radio row sets both flags the window may read.
    state.RadioMode = radioConnected;
    state.UsbConnected = usbConnected;
    state.BootMode = boot;
    state.ConfigMode = config;
    state.MonitoringMode = monitoring;
    w.EnableMenus(connected);

    QCOMPARE(EnabledDeviceItems(w), std::set<QString>(enabled.begin(), enabled.end()));
    QCOMPARE(w.ButtonBreak()->isEnabled(), breakEnabled);
    for (const QString& name : kAlwaysItems) QVERIFY(AlwaysItemUsable(w, name));
  }

  void UsbConnectEnablesTheItemsOfTheReportedMode() {
    FakeHid hid;
    // The device name and the reply's byte 29 both point to boot mode here.
    hid.SetDevices({{"/dev/unit", "T-4700_boot"}});
    hid.SetWriteHandler(t4700::test::UsbUnit([](const std::vector<std::uint8_t>& command) {
      // Command 0x12 gets the information reply; every other command gets the single byte 0xF0.
      return command[0] == 0x12 ? InfoReply(1) : std::vector<std::uint8_t>{0xF0};
    }));
    WindowFixture f(hid.MakeBackend());
    f.fMain().MenuItem("MenuConnectPodmenuUSB")->trigger();
    // value(0) yields an empty string instead of failing when the log is empty.
    QCOMPARE(f.LogLines().value(0), QStringLiteral("T-4700_boot found"));
    QCOMPARE(EnabledDeviceItems(f.fMain()),
             (std::set<QString>{"MenuFirmwarePodmenuDeviceInfo", "MenuFirmwarePodmenuUpload"}));
    QVERIFY(!f.fMain().ButtonBreak()->isEnabled());
    // A USB connect must not start the keep-alive timer, unlike a radio connect.
    QVERIFY(!f.fMain().Timer1()->isActive());
  }

  void CommandsAreRefusedWhileAnOperationRuns() {
    FakeHid hid;
    hid.SetDevices({{"/dev/unit", "T-4700_CFG"}});
    hid.SetWriteHandler(t4700::test::UsbUnit([](const std::vector<std::uint8_t>& command) {
      return command[0] == 0x12 ? InfoReply(0) : std::vector<std::uint8_t>{0xF0};
    }));
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    w.MenuItem("MenuConnectPodmenuUSB")->trigger();
    // Connecting first gives enabled items, so the later comparison proves refusals leave the menu
    // state unchanged rather than merely empty.
    const std::set<QString> enabledBefore = EnabledDeviceItems(w);
    QVERIFY(!enabledBefore.empty());
    // Clearing writes and the log leaves only what the refused commands produce.
    hid.ClearWrites();
    w.Memo1()->clear();

    // Only the flag is set; no real operation runs, so the flag cannot be cleared by a running
    // operation during the test.
    w.session().OperationRunning = true;
    const QStringList commands = {"MenuConnectPodmenuQRT",      "MenuConnectPodmenuUSB",
                                  "MenuNastrPodmenuReadTProg",
                                  "MenuNastrPodmenuWriteTProg", "MenuNastrPodmenuLoadFile",
                                  "MenuNastrPodmenuSaveFile",   "MenuFirmwarePodmenuDeviceInfo",
                                  "MenuFirmwarePodmenuGotoBoot", "MenuVoicePodmenuCheckCRC",
                                  "MenuSpecFunctionPodmenuReset", "MenuSpecFunctionPodmenuCalibrationUfeed"};
    int dialogs = 0;
    // Counts file dialogs, so load and save must refuse before opening any dialog.
    w.SetFileDialogRunner([&dialogs](QFileDialog&) -> std::optional<QString> {
      ++dialogs;
      return std::nullopt;
    });
    for (const QString& name : commands) w.MenuItem(name)->trigger();
    // The timers' ticks are not the user's commands: skipped without a line.
    w.Timer1Timer();
    w.Timer2Timer();
    w.CalibrationUfeed();
    // One line each for the commands and the calibration button.

    QVERIFY(hid.Writes().empty());
    QCOMPARE(dialogs, 0);
    // Eleven menu commands plus the calibration call give twelve identical busy lines; the two
    // timer ticks add none.
    QCOMPARE(f.LogLines(), QStringList(QVector<QString>(commands.size() + 1, QString::fromUtf8(kBusyLine))));
    QCOMPARE(EnabledDeviceItems(w), enabledBefore);
    // Refusals must not clear the flag that belongs to the running operation.
    QVERIFY(w.session().OperationRunning);

    w.session().OperationRunning = false;
    w.MenuItem("MenuFirmwarePodmenuDeviceInfo")->trigger();
    // Once the flag is cleared the same command runs and ends with the flag cleared again.
    QVERIFY(!w.session().OperationRunning);
  }

  void ClosingIsRefusedWhileAnOperationRuns() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    f.fMain().show();
    f.fMain().session().OperationRunning = true;
    // close() returns false and the window stays visible, while one busy line is logged.
    QVERIFY(!f.fMain().close());
    QVERIFY(f.fMain().isVisible());
    QCOMPARE(f.LogLines(), QStringList{QString::fromUtf8(kBusyLine)});
    f.fMain().session().OperationRunning = false;
    // With the flag cleared the same close goes through.
    QVERIFY(f.fMain().close());
  }

  void DoubleClickClearsTheLog() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    f.fMain().show();
    f.fMain().Log("первая строка");
    f.fMain().Log("second");
    QCOMPARE(f.LogLines(), (QStringList{"первая строка", "second"}));
    // Double-clicking the viewport, where the mouse events land, must empty the log entirely.
    QTest::mouseDClick(f.fMain().Memo1()->viewport(), Qt::LeftButton);
    QCOMPARE(f.fMain().Memo1()->toPlainText(), QString());
  }

  void AppendToLastLineGrowsTheLastLine() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    f.fMain().Log("Проверка");
    f.fMain().AppendToLastLine(".");
    f.fMain().AppendToLastLine(".");
    // Two appends extend the last line instead of starting new lines, giving one line ending in
    // two dots.
    QCOMPARE(f.LogLines(), QStringList{"Проверка.."});
  }

  void HidLinkCloseFromTheReaderThreadReachesTheWindow() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    w.session().link.State().ConfigMode = true;
    w.EnableMenus(true);
    QVERIFY(!EnabledDeviceItems(w).empty());

    // Log and HidLinkClose are called off the GUI thread, as the device reader would call them.
    std::thread reader([&w] {
      w.Log("from the reader");
      w.HidLinkClose();
    });
    reader.join();
    // Handed over, not yet done.
    QVERIFY(!EnabledDeviceItems(w).empty());
    // QTRY_COMPARE runs the event loop until the queued log line and the disconnect line arrive in
    // order; after that the menus and Break must be disabled.
    QTRY_COMPARE(f.LogLines(), (QStringList{"from the reader", "Устройство отключено."}));
    QVERIFY(EnabledDeviceItems(w).empty());
    QVERIFY(!w.ButtonBreak()->isEnabled());
  }

  void UnpluggedUnitIsReported() {
    FakeHid hid;
    hid.SetDevices({{"/dev/unit", "T-4700_CFG"}});
    hid.SetWriteHandler(t4700::test::UsbUnit([](const std::vector<std::uint8_t>& command) {
      return command[0] == 0x12 ? InfoReply(0) : std::vector<std::uint8_t>{0xF0};
    }));
    WindowFixture f(hid.MakeBackend());
    f.fMain().MenuItem("MenuConnectPodmenuUSB")->trigger();
    QVERIFY(!EnabledDeviceItems(f.fMain()).empty());
    // Unplugging simulates the device vanishing under an open connection.
    hid.Unplug();
    QTRY_VERIFY(f.LogLines().contains(QStringLiteral("Устройство отключено.")));
    // The line and the menu change are handed over separately.
    QTRY_VERIFY(EnabledDeviceItems(f.fMain()).empty());
  }

  void BreakButtonSetsTheRequestOnce() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    // TakeBreakRequest returns the pending request and clears it, so a single click answers true
    // once; it is false both before the click and after the first read.
    QVERIFY(!f.fMain().TakeBreakRequest());
    f.fMain().ButtonBreakClick();
    QVERIFY(f.fMain().TakeBreakRequest());
    QVERIFY(!f.fMain().TakeBreakRequest());
  }

  void ProgressPositionsStayInsideTheRange() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    // Transfer drives ProgressBar1, as the value read below shows.
    w.SetProgressRange(t4700::ProgressBarId::Transfer, 1, 29);
    // 30 lies above the range 1..29 and is clamped to 29.
    w.SetProgressPosition(t4700::ProgressBarId::Transfer, 30);
    QCOMPARE(w.ProgressPosition(t4700::ProgressBarId::Transfer), 29);
    w.SetProgressPosition(t4700::ProgressBarId::Transfer, 7);
    QCOMPARE(w.ProgressBar1()->value(), 7);
    // An empty range (a read of length 0) must not turn the bar into a busy indicator.
    w.SetProgressRange(t4700::ProgressBarId::Radio, 1, 0);
    QVERIFY(w.ProgressBar2()->maximum() > w.ProgressBar2()->minimum());
    w.SetProgressPosition(t4700::ProgressBarId::Radio, 5);
    // With the empty range a request for 5 reads back as the lower bound 1.
    QCOMPARE(w.ProgressPosition(t4700::ProgressBarId::Radio), 1);
    w.SetChannelCaption("117");
    QCOMPARE(w.Label1()->text(), QStringLiteral("117"));
  }

  void TimersFollowTheCore() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    w.SetTimerActive(t4700::TimerId::KeepAlive, true);
    QVERIFY(w.Timer1()->isActive());
    // Stopping from another thread is handed to the GUI thread, so the timer stops only once
    // QTRY_VERIFY runs the event loop.
    std::thread([&w] { w.SetTimerActive(t4700::TimerId::KeepAlive, false); }).join();
    QTRY_VERIFY(!w.Timer1()->isActive());
    // Monitoring maps to Timer2, and a call from the GUI thread takes effect at once.
    w.SetTimerActive(t4700::TimerId::Monitoring, true);
    QVERIFY(w.Timer2()->isActive());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
