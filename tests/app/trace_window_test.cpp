// Recording the exchange from the window: the item in "Спец.функции" starts a
// trace to the chosen file and stops it, TraceFile= of the ini file starts one
// with the window, and a trace recorded there replays in the window.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <sys/stat.h>

#include "app/app_options.h"
#include "sim/sim_backend.h"
#include "window_fixture.h"

using t4700::gui::TfMain;
using t4700::gui::test::WindowFixture;

namespace {

constexpr char kTraceStarted[] = "Обмен с устройством записывается в файл ";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

std::unique_ptr<t4700::HidBackend> Simulator() { return t4700::sim::MakeSimBackend(t4700::sim::SimOptions{}); }

QStringList Without(QStringList lines, const QString& prefix) {
  lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }),
              lines.end());
  return lines;
}

}  // namespace

class TraceWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ItemStartsAndStopsATraceOfTheConnect() {
    WindowFixture f(Simulator());
    TfMain& w = f.fMain();
    QMenu* special = w.menuBar()->findChild<QMenu*>(QStringLiteral("MenuSpecFunction"));
    QVERIFY(special != nullptr);
    QAction* item = special->actions().last();
    QCOMPARE(item->objectName(), QStringLiteral("MenuSpecFunctionPodmenuTrace"));
    QCOMPARE(item->text(), QStringLiteral("Записывать обмен с устройством в файл..."));
    QVERIFY(item->isEnabled());
    QVERIFY(!item->isChecked());

    const QString path = f.folder() + QStringLiteral("/visit.trace");
    w.SetFileDialogRunner([&path](QFileDialog&) { return std::optional<QString>(path); });
    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(f.LogLines().last().startsWith(QString::fromUtf8(kTraceStarted) + path));
    struct stat info {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);

    w.MenuConnectPodmenuUSBClick();
    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(f.LogLines().last(), QStringLiteral("Запись обмена с устройством остановлена."));
    const QByteArray trace = ReadAll(path);
    QVERIFY(trace.startsWith("T4700-TRACE 1 program=\"t4700-tool "));
    QVERIFY(trace.contains(" enum < "));
    QVERIFY(trace.contains(" open > \"T-4700_CFG\""));
    QVERIFY(trace.contains("# command 0x12"));
    QVERIFY(trace.contains("# reply 0x92"));

    // Stopped: the next command adds nothing.
    w.MenuFirmwarePodmenuDeviceInfoClick();
    QCOMPARE(ReadAll(path), trace);

    // The trace replays in the window: the same connect, the same log.
    const QStringList recorded = Without(f.LogLines(), QString::fromUtf8(kTraceStarted));
    t4700::gui::AppOptions options;
    options.replayFile = path.toStdString();
    WindowFixture replay(t4700::gui::CreateBackend(options));
    replay.fMain().MenuConnectPodmenuUSBClick();
    QCOMPARE(replay.LogLines(), recorded.mid(0, replay.LogLines().size()));
    QVERIFY(recorded.size() > 2);
    // One step further than the trace went: the replay stops with its line.
    replay.fMain().MenuFirmwarePodmenuDeviceInfoClick();
    QTRY_VERIFY(replay.LogLines().join(QLatin1Char('\n')).contains(QStringLiteral("replay stopped")));
  }

  void CancelledDialogStartsNothing() {
    WindowFixture f(Simulator());
    f.fMain().SetFileDialogRunner([](QFileDialog&) { return std::optional<QString>(); });
    QAction* item = f.fMain().MenuItem(QStringLiteral("MenuSpecFunctionPodmenuTrace"));
    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(f.LogLines().isEmpty());
  }

  void IniTraceFileStartsBesideTheIniUnlessOneWasAskedFor() {
    {
      WindowFixture f(Simulator(), QByteArray("[PARAM]\nTraceFile=ini.trace\n"));
      QTRY_VERIFY(f.fMain().MenuItem(QStringLiteral("MenuSpecFunctionPodmenuTrace"))->isChecked());
      QVERIFY(QFile::exists(f.folder() + QStringLiteral("/ini.trace")));
      QVERIFY(f.LogLines().last().startsWith(QString::fromUtf8(kTraceStarted)));
    }
    WindowFixture f(Simulator(), QByteArray("[PARAM]\nTraceFile=ini.trace\n"));
    const QString asked = f.folder() + QStringLiteral("/asked.trace");
    QVERIFY(f.fMain().StartTrace(asked.toStdString()));
    QTest::qWait(20);
    QVERIFY(!QFile::exists(f.folder() + QStringLiteral("/ini.trace")));
    QCOMPARE(f.LogLines().size(), 1);

    // A file that cannot be created is reported, and no trace runs.
    QVERIFY(!f.fMain().StartTrace((f.folder() + QStringLiteral("/no/such/dir/t.trace")).toStdString()));
    QCOMPARE(f.errors().size(), 1);
    QVERIFY(f.errors().first().contains(QStringLiteral("no/such/dir/t.trace")));
  }
};

QTEST_MAIN(TraceWindowTest)
#include "trace_window_test.moc"
