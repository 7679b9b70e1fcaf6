// The main window's additions for the installer: the log saved from Memo1's
// context menu, the read-back switch in the settings menu, and the backups of
// table writes beside the ini file.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/control_elem_widgets.h"
#include "app/form_tprog.h"
#include "app/form_tprog2.h"
#include "app/review_dialogs.h"
#include "sim/sim_backend.h"
#include "support/fake_backend.h"
#include "window_fixture.h"

using t4700::gui::TfMain;
using t4700::gui::test::SimWindows;
using t4700::gui::test::WindowFixture;
using t4700::test::FakeHid;

namespace {

QAction* Find(QMenu* menu, const QString& name) {
  for (QAction* action : menu->actions()) {
    if (action->objectName() == name) return action;
  }
  return nullptr;
}

t4700::sim::SimOptions SerialABCD() {
  t4700::sim::SimOptions options;
  options.serial = 0x0000ABCD;
  return options;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

class MainWindowAidsTest : public QObject {
  Q_OBJECT

 private slots:
  void VerifySwitchIsOffInTheSettingsMenu() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    QMenu* settings = w.menuBar()->findChild<QMenu*>(QStringLiteral("MenuNastr"));
    QVERIFY(settings != nullptr);
    QAction* verify = Find(settings, QStringLiteral("MenuNastrPodmenuVerifyAfterWrite"));
    QVERIFY(verify != nullptr);
    QVERIFY(verify->property("addition").toBool());
    QCOMPARE(verify->text(), QStringLiteral("Проверять после записи"));
    QVERIFY(verify->isCheckable());
    QVERIFY(!verify->isChecked());
    QVERIFY(!w.session().WriteSafety.VerifyAfterWrite);
    verify->trigger();
    QVERIFY(w.session().WriteSafety.VerifyAfterWrite);
    verify->trigger();
    QVERIFY(!w.session().WriteSafety.VerifyAfterWrite);
    // A setting, not a device command: usable while nothing is connected.
    QVERIFY(verify->isEnabled());
  }

  // Read, change three settings, "Сохранить": the review lists exactly those
  // three; "Отмена" sends nothing. Then the write, and the restore of the
  // unit's previous table from its backup, reviewed and read back.
  void ReviewThenWriteThenRestoreTheBackup() {
    SimWindows unit(SerialABCD());
    const auto& world = unit.world;
    WindowFixture& f = *unit.window;
    TfMain& w = f.fMain();
    w.MenuItem(QStringLiteral("MenuConnectPodmenuUSB"))->trigger();
    const std::vector<std::uint8_t> before = world->Memory().tprog;

    QList<QStringList> reviews;  // the rows' numbers of each review shown
    int answer = QDialog::Rejected;
    w.SetDialogRunner([&](QDialog& dialog) {
      auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("ReviewTable"));
      QStringList numbers;
      for (int row = 0; table != nullptr && row < table->rowCount(); ++row) numbers << table->item(row, 0)->text();
      reviews << numbers;
      return answer;
    });
    t4700::gui::TFormTProg& editor = f.windows().FormTProg();
    QTimer::singleShot(0, &editor, [&editor] {
      editor.findChild<QSpinBox*>(t4700::gui::ControlElemName(0))->setValue(55);
      auto* flag = editor.findChild<QCheckBox*>(t4700::gui::ControlElemName(6));
      flag->setChecked(!flag->isChecked());
      editor.findChild<QComboBox*>(t4700::gui::ControlElemName(46))->setCurrentIndex(5);
      QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("ButtonSave")), Qt::LeftButton);
    });
    world->ClearCommands();
    w.MenuItem(QStringLiteral("MenuNastrPodmenuReadTProg"))->trigger();
    QCOMPARE(reviews, QList<QStringList>{(QStringList{"0", "6", "46"})});
    QCOMPARE(world->Commands().size(), std::size_t{1});  // the read's 0x22 and nothing more
    QCOMPARE(world->Memory().tprog, before);
    QDir backups(QDir(f.folder()).filePath(QStringLiteral("backups")));
    QVERIFY(backups.entryList(QDir::Files).isEmpty());
    QCOMPARE(f.LogLines().last(), QStringLiteral("Запись отменена: в устройство ничего не отправлено."));

    // The editor kept the changes: the menu's write sends them.
    answer = QDialog::Accepted;
    w.MenuItem(QStringLiteral("MenuNastrPodmenuWriteTProg"))->trigger();
    QCOMPARE(reviews.last(), (QStringList{"0", "6", "46"}));
    QVERIFY(world->Memory().tprog != before);
    QCOMPARE(backups.entryList(QDir::Files).size(), 1);

    std::vector<QString> listed;
    w.SetDialogRunner([&](QDialog& dialog) {
      if (auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("BackupsTable"))) {
        for (int row = 0; row < list->rowCount(); ++row) listed.push_back(list->item(row, 3)->text());
        dialog.setResult(QDialog::Accepted);
        return int(QDialog::Accepted);
      }
      auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("ReviewTable"));
      reviews << QStringList{QString::number(table ? table->rowCount() : 0)};
      return int(QDialog::Accepted);
    });
    w.MenuItem(QStringLiteral("MenuNastrPodmenuRestoreBackup"))->trigger();
    QCOMPARE(listed, std::vector<QString>{backups.filePath(backups.entryList(QDir::Files).first())});
    QCOMPARE(reviews.last(), QStringList{"3"});
    QCOMPARE(world->Memory().tprog, before);
    QCOMPARE(f.LogLines().last(), QStringLiteral("Проверка записи: ОК, таблица в устройстве совпадает с записанной."));
    // The editor shows the restored table, so the next write keeps it.
    QCOMPARE(editor.findChild<QSpinBox*>(t4700::gui::ControlElemName(0))->value(), int(before[131]));
  }

  // Nothing read in this run: the dialog says so and offers the read; the
  // read leads to the list of changes. Its "Отмена" sends no write.
  void WithoutAReadTheDialogOffersToReadFirst() {
    SimWindows unit;
    const auto& world = unit.world;
    WindowFixture& f = *unit.window;
    TfMain& w = f.fMain();
    w.MenuItem(QStringLiteral("MenuConnectPodmenuUSB"))->trigger();
    w.session().TProg2Buf.assign(64, 0);  // as a loaded table leaves it
    w.session().TProg2.bytes.fill(0);
    QStringList seen;
    w.SetDialogRunner([&seen](QDialog& dialog) {
      const QString summary = dialog.findChild<QLabel*>(QStringLiteral("ReviewSummary"))->text();
      const QString backup = dialog.findChild<QLabel*>(QStringLiteral("ReviewBackup"))->text();
      if (dialog.findChild<QPushButton*>(QStringLiteral("ButtonReadFirst")) != nullptr) {
        seen << QStringLiteral("read first: ") + summary + QStringLiteral(" | ") + backup;
        return int(t4700::gui::WriteReviewDialog::kReadFirst);
      }
      seen << QStringLiteral("rows: %1").arg(dialog.findChild<QTableWidget*>(QStringLiteral("ReviewTable"))->rowCount());
      return int(QDialog::Rejected);
    });
    world->ClearCommands();
    w.MenuItem(QStringLiteral("MenuSpecFunctionPodmenuWriteTProg2"))->trigger();
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[0].contains(QStringLiteral("не читалась: она будет заменена целиком, сравнить не с чем")) &&
                 seen[0].contains(QStringLiteral("Резервная копия НЕ сделана")),
             qPrintable(seen[0]));
    QVERIFY2(seen[1].startsWith(QStringLiteral("rows: ")) && seen[1] != QStringLiteral("rows: 0"), qPrintable(seen[1]));
    for (const auto& command : world->Commands()) QVERIFY(command.block[0] != 0x04);
  }

  void ShowChangesSwitchIsKeptInTheIniFile() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    QAction* show = f.fMain().MenuItem(QStringLiteral("MenuNastrPodmenuShowChanges"));
    QVERIFY(show != nullptr);
    QCOMPARE(show->text(), QStringLiteral("Показывать изменения перед записью"));
    QVERIFY(show->isChecked());
    show->trigger();
    QVERIFY(ReadAll(f.iniPath()).contains("ShowChangesBeforeWrite=0"));
    WindowFixture again(hid.MakeBackend(), ReadAll(f.iniPath()));
    QVERIFY(!again.fMain().MenuItem(QStringLiteral("MenuNastrPodmenuShowChanges"))->isChecked());
    // A device command: off until a unit is connected.
    QVERIFY(!f.fMain().MenuItem(QStringLiteral("MenuNastrPodmenuRestoreBackup"))->isEnabled());
  }

  void BackupFolderFollowsTheIniFile() {
    FakeHid hid;
    WindowFixture beside(hid.MakeBackend());
    QCOMPARE(QString::fromStdString(beside.fMain().session().WriteSafety.BackupFolder),
             QDir(beside.folder()).filePath(QStringLiteral("backups")));
    WindowFixture moved(hid.MakeBackend(), "[PARAM]\r\nBackupDir=/srv/t4700-backups\r\n");
    QCOMPARE(QString::fromStdString(moved.fMain().session().WriteSafety.BackupFolder),
             QStringLiteral("/srv/t4700-backups"));
  }

  void SaveLogWritesEveryLine() {
    FakeHid hid;
    WindowFixture f(hid.MakeBackend());
    TfMain& w = f.fMain();
    std::unique_ptr<QMenu> empty(w.CreateMemo1ContextMenu());
    QVERIFY(!Find(empty.get(), QStringLiteral("Memo1SaveLog"))->isEnabled());

    w.Log("Читаем TProg...");
    w.Log("Check VCRC32 .");
    w.AppendToLastLine("..");
    std::unique_ptr<QMenu> menu(w.CreateMemo1ContextMenu());
    QAction* save = Find(menu.get(), QStringLiteral("Memo1SaveLog"));
    QVERIFY(save != nullptr);
    QCOMPARE(save->text(), QStringLiteral("Сохранить журнал..."));
    QVERIFY(save->isEnabled());

    const QString path = QDir(f.folder()).filePath(QStringLiteral("journal.txt"));
    w.SetFileDialogRunner([&path](QFileDialog&) { return std::optional<QString>(path); });
    save->trigger();
    QCOMPARE(ReadAll(path), QStringLiteral("Читаем TProg...\nCheck VCRC32 ...\n").toUtf8());
    QVERIFY(f.errors().isEmpty());

    // Cancelled: nothing written. Unwritable: the user is told.
    QFile::remove(path);
    w.SetFileDialogRunner([](QFileDialog&) { return std::optional<QString>(); });
    w.Memo1SaveLogClick();
    QVERIFY(!QFile::exists(path));
    w.SetFileDialogRunner([&f](QFileDialog&) {
      return std::optional<QString>(QDir(f.folder()).filePath(QStringLiteral("no/such/folder/log.txt")));
    });
    w.Memo1SaveLogClick();
    QCOMPARE(f.errors().size(), 1);
    QVERIFY2(f.errors().first().contains(QStringLiteral("log.txt")), qPrintable(f.errors().first()));
  }

  // Read, "Сохранить" in the editor, write: the unit's table is kept first
  // and, with the switch on, the write is read back.
  void EditorSaveKeepsABackupAndReadsTheWriteBack() {
    SimWindows unit(SerialABCD());
    const auto& world = unit.world;
    WindowFixture& f = *unit.window;
    TfMain& w = f.fMain();
    w.MenuItem(QStringLiteral("MenuConnectPodmenuUSB"))->trigger();
    w.MenuItem(QStringLiteral("MenuNastrPodmenuVerifyAfterWrite"))->trigger();
    const std::vector<std::uint8_t> before = world->Memory().tprog2;

    auto* push = f.windows().FormTProg2().findChild<QPushButton*>(QStringLiteral("ButtonSave"));
    QVERIFY(push != nullptr);
    QTimer::singleShot(0, push, [push] { QTest::mouseClick(push, Qt::LeftButton); });
    w.MenuItem(QStringLiteral("MenuSpecFunctionPodmenuReadTProg2"))->trigger();

    const QStringList lines = f.LogLines();
    const QString log = lines.join(QLatin1Char('\n'));
    QDir backups(QDir(f.folder()).filePath(QStringLiteral("backups")));
    const QStringList kept = backups.entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().startsWith(QStringLiteral("SN0000ABCD_")) && kept.first().endsWith(QStringLiteral("_TProg2.bin")),
             qPrintable(kept.first()));
    const QByteArray bytes = ReadAll(backups.filePath(kept.first()));
    QCOMPARE(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), before);
    QVERIFY2(lines.contains(QStringLiteral("Резервная копия таблицы: ") + backups.filePath(kept.first())),
             qPrintable(log));
    QCOMPARE(lines.last(), QStringLiteral("Проверка записи: ОК, таблица в устройстве совпадает с записанной."));
  }
};

QTEST_MAIN(MainWindowAidsTest)
#include "main_window_aids_test.moc"
