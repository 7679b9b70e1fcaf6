// The main window's handlers against the simulated unit and modem: connects,
// device information, calibration through TForm4, monitoring.
#include <QTest>
#include <QTimer>

#include "sim/sim_backend.h"
#include "window_fixture.h"

using t4700::gui::TfMain;
using t4700::gui::test::WindowFixture;

namespace {

// Adds helpers over the simulated windows: the main window, its log lines, a count of lines by
// prefix and a menu item's enabled state by Latin-1 name.
struct SimFixture : t4700::gui::test::SimWindows {
  using SimWindows::SimWindows;
  TfMain& w() { return window->fMain(); }
  QStringList Lines() { return window->LogLines(); }
  // Counts log lines starting with the prefix; for example, two lines beginning with the device
  // prefix give 2.
  int CountStartingWith(const QString& prefix) {
    int count = 0;
    for (const QString& line : Lines()) count += line.startsWith(prefix) ? 1 : 0;
    return count;
  }
  bool Enabled(const char* item) { return w().MenuItem(QString::fromLatin1(item))->isEnabled(); }
};

}  // namespace

class SimWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void UsbConnectThenDeviceInformation() {
    SimFixture f;
    f.w().MenuItem("MenuConnectPodmenuUSB")->trigger();
    // The whole log is printed on failure, so the reason a connect failed can be read.
    QVERIFY2(f.Lines().value(0).endsWith(QStringLiteral(" found")), qPrintable(f.Lines().join('\n')));
    // A USB connect logs exactly one line with this prefix; the device-information command below
    // adds a second.
    QCOMPARE(f.CountStartingWith(QStringLiteral("Устройство ")), 1);
    QVERIFY(f.Enabled("MenuNastrPodmenuReadTProg"));
    QVERIFY(f.Enabled("MenuFirmwarePodmenuDeviceInfo"));
    // The simulated unit answers in config mode, so firmware upload and the radio exit stay
    // disabled over USB.
    QVERIFY(!f.Enabled("MenuFirmwarePodmenuUpload"));
    QVERIFY(!f.Enabled("MenuConnectPodmenuQRTExit"));
    QVERIFY(f.w().ButtonBreak()->isEnabled());
    QVERIFY(!f.w().Timer1()->isActive());

    f.w().MenuItem("MenuFirmwarePodmenuDeviceInfo")->trigger();
    QCOMPARE(f.CountStartingWith(QStringLiteral("Устройство ")), 2);
    // The command must clear the operation flag when it ends, or every later command would be
    // refused.
    QVERIFY(!f.w().session().OperationRunning);
  }

  void RadioConnectKeepsTheLinkAliveUntilLeft() {
    SimFixture f;
    f.w().MenuItem("MenuConnectPodmenuQRT")->trigger();
    const QStringList lines = f.Lines();
    QVERIFY2(lines.contains(QStringLiteral("USBQRT-3 found")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("CONNECT OK")));
    QCOMPARE(f.CountStartingWith(QStringLiteral("Устройство ")), 1);
    QVERIFY(f.Enabled("MenuConnectPodmenuQRTExit"));
    QVERIFY(f.Enabled("MenuSpecFunctionPodmenuReadDataLog"));
    // A radio connect starts the keep-alive timer and pairs the simulated unit.
    QVERIFY(f.w().Timer1()->isActive());
    QVERIFY(f.world->UnitPaired());

    // A keep-alive tick goes out as command 0xFF.
    f.world->ClearCommands();
    f.w().Timer1Timer();
    QVERIFY(!f.world->Commands().empty());
    QCOMPARE(f.world->Commands().back().block[0], 0xFF);

    // Leaving the radio link disables the radio-only items and stops the keep-alive.
    f.w().MenuItem("MenuConnectPodmenuQRTExit")->trigger();
    QVERIFY(!f.Enabled("MenuConnectPodmenuQRTExit"));
    QVERIFY(!f.Enabled("MenuSpecFunctionPodmenuReadDataLog"));
    QVERIFY(!f.w().Timer1()->isActive());
  }

  void RadioConnectWithoutModem() {
    t4700::sim::SimOptions options;
    options.modemPlugged = false;
    SimFixture f(options);
    f.w().MenuItem("MenuConnectPodmenuQRT")->trigger();
    // Without a modem the radio connect logs a single line and enables nothing.
    QCOMPARE(f.Lines(), QStringList{"USBQRT-3 Not Found !"});
    QVERIFY(!f.Enabled("MenuFirmwarePodmenuDeviceInfo"));
  }

  void CalibrationThroughTheDialogSendsTheLow16Bits() {
    SimFixture f;
    f.w().MenuItem("MenuConnectPodmenuUSB")->trigger();
    t4700::gui::TForm4& form4 = f.window->windows().Form4();
    QCOMPARE(form4.SpinEditUfeed()->value(), 1200);

    struct Case {
      int value;
      std::uint8_t low;
      std::uint8_t high;
    };
    // Only the low 16 bits of the value are sent: 1200 is 0x04B0, giving 0xB0 then 0x04; 65536 is
    // 0x10000, giving two zeros; -1 gives 0xFFFF.
    for (const Case& c : {Case{1200, 0xB0, 0x04}, Case{65536, 0x00, 0x00}, Case{-1, 0xFF, 0xFF}}) {
      f.world->ClearCommands();
      // The menu shows the dialog modally; the user types, presses the button, closes it.
      QTimer::singleShot(0, &form4, [&form4, c] {
        form4.SpinEditUfeed()->setValue(c.value);
        QTest::mouseClick(form4.Button12(), Qt::LeftButton);
        form4.reject();
      });
      f.w().MenuItem("MenuSpecFunctionPodmenuCalibrationUfeed")->trigger();
      const auto commands = f.world->Commands();
      // Exactly one command per button press, starting with 0x17.
      QCOMPARE(commands.size(), std::size_t{1});
      QCOMPARE(commands[0].block[0], 0x17);
      QCOMPARE(commands[0].block[1], c.low);
      QCOMPARE(commands[0].block[2], c.high);
      // The value stays for the next opening.
      QCOMPARE(form4.SpinEditUfeed()->value(), c.value);
    }
    QVERIFY(!form4.isVisible());
  }

  void CancelledUploadDialogsSendNothingAndKeepTheLinkAlive() {
    SimFixture f;
    f.w().MenuItem("MenuConnectPodmenuQRT")->trigger();
    QVERIFY(f.w().Timer1()->isActive());
    f.world->ClearCommands();
    QStringList seen;
    // Records each dialog's name, filters and folder, and returns no file as a cancel does.
    f.w().SetFileDialogRunner([&](QFileDialog& dialog) -> std::optional<QString> {
      seen << dialog.objectName() + QLatin1Char(' ') + dialog.nameFilters().join(';') + QLatin1Char(' ') +
                  dialog.directory().absolutePath();
      // The keep-alive rests while the user chooses.
      if (f.w().Timer1()->isActive()) seen << QStringLiteral("keep-alive running");
      return std::nullopt;
    });
    f.w().MenuItem("MenuVoicePodmenuUpload")->trigger();
    // A single entry without the keep-alive note shows one dialog opened with the keep-alive
    // paused; the checks below show nothing was sent and the timer running again.
    QCOMPARE(seen, QStringList{"ODVoice BIN (*.bin) " + f.window->folder()});
    QVERIFY(f.world->Commands().empty());
    QVERIFY(f.w().Timer1()->isActive());
  }

  void FirmwareFileThatCannotBeReadIsShownToTheUser() {
    t4700::sim::SimOptions options;
    // Boot mode enables firmware upload, which config mode keeps disabled.
    options.bootMode = true;
    SimFixture f(options);
    f.w().MenuItem("MenuConnectPodmenuUSB")->trigger();
    QVERIFY(f.Enabled("MenuFirmwarePodmenuUpload"));
    // A path in the window's folder that does not exist, so reading it fails.
    const QString missing = f.window->folder() + QStringLiteral("/нет.pld");
    QString dialogName;
    f.w().SetFileDialogRunner([&](QFileDialog& dialog) {
      dialogName = dialog.objectName() + QLatin1Char(' ') + dialog.nameFilters().join(';');
      return std::optional<QString>(missing);
    });
    f.w().MenuItem("MenuFirmwarePodmenuUpload")->trigger();
    QCOMPARE(dialogName, QStringLiteral("OpenDialog1 PLD (*.pld)"));
    // The failure surfaces as exactly one error naming the file.
    QCOMPARE(f.window->errors().size(), 1);
    QVERIFY2(f.window->errors().first().contains(missing), qPrintable(f.window->errors().first()));
  }

  void DataLogFilesLandBesideTheProgram() {
    SimFixture f;
    f.w().MenuItem("MenuConnectPodmenuUSB")->trigger();
    f.w().MenuItem("MenuSpecFunctionPodmenuReadDataLog")->trigger();
    QVERIFY2(f.Lines().contains(QStringLiteral("DataLog read OK")), qPrintable(f.Lines().join('\n')));
    // The read must leave at least one file matching log*.txt in the window's folder and report no
    // error.
    const QStringList files = QDir(f.window->folder()).entryList({QStringLiteral("log*.txt")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    QVERIFY(f.window->errors().isEmpty());
  }

  void RadioConnectEndsMonitoring() {
    // The settings text turns on monitoring.
    SimFixture f({}, "[PARAM]\r\nMonitoring2400=1\r\n");
    f.w().MenuItem("MenuConnectPodmenuMonitoringMsg")->trigger();
    QCOMPARE(f.Lines().value(0), QStringLiteral("System ready on CH5 ->"));
    QVERIFY(f.w().Timer2()->isActive());
    // Service messages arrive through the window's polls.
    QTRY_VERIFY_WITH_TIMEOUT(f.Lines().size() > 1, 5000);

    f.w().MenuItem("MenuConnectPodmenuQRT")->trigger();
    // A radio connect must stop the monitoring poll.
    QVERIFY(!f.w().Timer2()->isActive());
    QVERIFY(f.Lines().contains(QStringLiteral("CONNECT OK")));
    QCoreApplication::processEvents();  // lines the reader handed over before the connect
    const int linesAfterConnect = static_cast<int>(f.Lines().size());
    QTest::qWait(800);  // more than two message periods of the simulated units
    // No line may arrive after the connect, so monitoring really ended.
    QCOMPARE(f.Lines().size(), linesAfterConnect);
  }
};

QTEST_MAIN(SimWindowTest)
#include "sim_window_test.moc"
