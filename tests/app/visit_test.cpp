// A whole installer's visit through the real windows on the simulated unit
// and modem: connect over radio, edit a table from a file for minutes, save,
// a read that fails, writes after it, the modem pulled out and put back,
// DataLog, device information. The simulator's clock stands still; the test
// moves it and the keep-alive period by hand.
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "link/connection.h"
#include "sim/sim_backend.h"
#include "window_fixture.h"

using t4700::gui::TfMain;
using t4700::gui::test::WindowFixture;

namespace {

const QString kBusyLine = QStringLiteral("Команда отклонена: дождитесь окончания текущей операции.");

t4700::sim::SimOptions ManualClock() {
  t4700::sim::SimOptions options;
  options.manualClock = true;
  return options;
}

class Visit : public t4700::gui::test::SimWindows {
 public:
  Visit() : SimWindows(ManualClock()) {}

  TfMain& w() { return window->fMain(); }
  QStringList Lines() { return window->LogLines(); }
  int Count(const QString& line) { return static_cast<int>(Lines().count(line)); }
  void Trigger(const char* item) { w().MenuItem(QString::fromLatin1(item))->trigger(); }
  bool Enabled(const char* item) { return w().MenuItem(QString::fromLatin1(item))->isEnabled(); }

  // 90 s pass: the simulator's clock moves on and a running Timer1 fires.
  // False when Timer1 was off.
  bool KeepAlivePeriodPasses() {
    world->AdvanceTime(std::chrono::milliseconds(t4700::kKeepAlivePeriodMs));
    if (!w().Timer1()->isActive()) return false;
    QMetaObject::invokeMethod(w().Timer1(), "timeout");
    return true;
  }

  int KeepAlivesSent() {
    int count = 0;
    for (const auto& command : world->Commands()) count += command.block[0] == 0xFF ? 1 : 0;
    return count;
  }
};

QByteArray ToQBytes(const t4700::sim::Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

class VisitTest : public QObject {
  Q_OBJECT

 private slots:
  void WholeVisitOverRadio() {
    Visit v;
    TfMain& w = v.w();
    t4700::gui::TFormTProg& editor = v.window->windows().FormTProg();

    v.Trigger("MenuConnectPodmenuQRT");
    QVERIFY2(v.Lines().contains(QStringLiteral("CONNECT OK")), qPrintable(v.Lines().join('\n')));
    QVERIFY(w.Timer1()->isActive());

    // A table from a file, edited over three keep-alive periods, then saved.
    t4700::sim::Bytes fileTable = v.world->Memory().tprog;
    fileTable[277] = 0x2A;
    const QString loadPath = v.window->folder() + QStringLiteral("/visit.nld");
    const QString savePath = v.window->folder() + QStringLiteral("/edited.nld");
    {
      QFile file(loadPath);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(ToQBytes(fileTable));
    }
    w.SetFileDialogRunner([&](QFileDialog& dialog) -> std::optional<QString> {
      return dialog.objectName() == QStringLiteral("od2") ? loadPath : savePath;
    });
    v.world->ClearCommands();
    int periodsWithTimer = 0;
    int sentWhileEditing = 0;
    bool editorShown = false;
    QTimer::singleShot(0, &editor, [&] {
      editorShown = editor.isVisible();
      for (int period = 0; period < 3; ++period) periodsWithTimer += v.KeepAlivePeriodPasses() ? 1 : 0;
      sentWhileEditing = v.KeepAlivesSent();
      auto* hex = qobject_cast<QLineEdit*>(editor.ControlElem(163));
      if (hex != nullptr) {
        hex->selectAll();
        QTest::keyClicks(hex, QStringLiteral("a5"));
      }
      QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("ButtonSave")), Qt::LeftButton);
    });
    v.Trigger("MenuNastrPodmenuLoadFile");
    QVERIFY(editorShown);
    QCOMPARE(periodsWithTimer, 3);
    QCOMPARE(sentWhileEditing, 3);
    QCOMPARE(v.Count(kBusyLine), 0);
    QVERIFY(w.Timer1()->isActive());
    const QByteArray saved = ReadAll(savePath);
    QCOMPARE(saved.size(), 716);
    QCOMPARE(static_cast<std::uint8_t>(saved[277]), std::uint8_t{0xA5});

    // A read whose CRC is wrong changes nothing: TProg's write sends the last
    // good table (the edited file), TProg2's is refused as before any read.
    const t4700::sim::Bytes unitTProg2 = v.world->Memory().tprog2;
    t4700::sim::FaultKnobs faults = v.world->Faults();
    faults.badCrc = true;
    v.world->SetFaults(faults);
    v.Trigger("MenuNastrPodmenuReadTProg");
    v.Trigger("MenuSpecFunctionPodmenuReadTProg2");
    QCOMPARE(v.Count(QStringLiteral("TProg read Error")), 1);
    QCOMPARE(v.Count(QStringLiteral("TProg2 read Error")), 1);
    QVERIFY(!editor.isVisible());
    faults.badCrc = false;
    v.world->SetFaults(faults);
    v.Trigger("MenuNastrPodmenuWriteTProg");
    QVERIFY2(v.Count(QStringLiteral("ОК.")) == 1, qPrintable(v.Lines().join('\n')));
    QCOMPARE(ToQBytes(v.world->Memory().tprog), saved);
    w.Memo1()->clear();
    v.Trigger("MenuSpecFunctionPodmenuWriteTProg2");
    QCOMPARE(v.Lines(), (QStringList{"Error !!!", "TProg2.Length=0", "sizeof(StructProgrammTable2Type)=64"}));
    QVERIFY(v.world->Memory().tprog2 == unitTProg2);

    // The modem pulled out: the keep-alive stops, nothing is locked.
    v.world->ClearCommands();
    v.world->UnplugModem();
    QTRY_VERIFY(v.Lines().contains(QStringLiteral("Устройство отключено.")));
    QTRY_VERIFY(!v.Enabled("MenuNastrPodmenuReadTProg"));
    QTRY_VERIFY(!w.Timer1()->isActive());
    QVERIFY(!v.KeepAlivePeriodPasses());
    w.Timer1Timer();  // a tick already on its way finds nothing to keep alive
    QVERIFY(!w.session().OperationRunning);
    QCOMPARE(v.KeepAlivesSent(), 0);
    QCOMPARE(v.Count(kBusyLine), 0);

    // Put back and connected again at once.
    v.world->Replug();
    w.Memo1()->clear();
    v.Trigger("MenuConnectPodmenuQRT");
    QVERIFY2(v.Lines().contains(QStringLiteral("CONNECT OK")), qPrintable(v.Lines().join('\n')));
    QCOMPARE(v.Count(kBusyLine), 0);
    QVERIFY(w.Timer1()->isActive());
    QVERIFY(v.KeepAlivePeriodPasses());
    QCOMPARE(v.KeepAlivesSent(), 1);

    v.Trigger("MenuSpecFunctionPodmenuReadDataLog");
    QVERIFY2(v.Lines().contains(QStringLiteral("DataLog read OK")), qPrintable(v.Lines().join('\n')));
    w.Memo1()->clear();
    v.Trigger("MenuFirmwarePodmenuDeviceInfo");
    QCOMPARE(v.Lines().size(), 1);
    QVERIFY2(v.Lines().first().startsWith(QStringLiteral("Устройство T-4700 ")), qPrintable(v.Lines().first()));
    QVERIFY(w.Timer1()->isActive());
    QVERIFY(v.window->errors().isEmpty());
  }
};

QTEST_MAIN(VisitTest)
#include "visit_test.moc"
