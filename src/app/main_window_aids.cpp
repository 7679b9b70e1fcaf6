// What the main window adds for an installer to the commands of its menus:
// the log saved to a file, the read-back of every table write, the review of
// what a write changes, and the restore of a backup. Their menu items stand
// in the menu table (main_window_menus.cpp), marked as additions.
#include <QAction>
#include <QMenu>

#include "app/main_window.h"
#include "app/review_dialogs.h"
#include "ops/backup_list.h"
#include "ops/config.h"
#include "ops/file_io.h"

namespace t4700::gui {

void TfMain::BuildInstallerAids() {
  session_->WriteSafety.ReviewBeforeWrite = [this](const TableWriteReview& review) { return ReviewTableWrite(review); };

  memo1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(memo1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = CreateMemo1ContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(memo1_->viewport()->mapToGlobal(at));
  });
}

void TfMain::MenuNastrPodmenuVerifyAfterWriteClick(bool checked) { session_->WriteSafety.VerifyAfterWrite = checked; }

void TfMain::MenuNastrPodmenuShowChangesClick(bool checked) {
  showChanges_ = checked;
  ShowFileError(SaveConfigValue(paths_.iniFile, kShowChangesKey, checked ? "1" : "0").fileError);
}

ReviewAnswer TfMain::ReviewTableWrite(const TableWriteReview& review) {
  // Without a backup the user decides, whether changes are shown or not.
  const bool noBackup = review.backup.attempted && !review.backup.Made();
  if (!showChanges_ && !reviewAlways_ && !noBackup) return ReviewAnswer::Write;
  WriteReviewDialog dialog(review, this);
  return WriteReviewDialog::AnswerOf(dialogRunner_(dialog));
}

void TfMain::MenuNastrPodmenuRestoreBackupClick() {
  if (RefuseWhileBusy()) return;
  std::string error;
  const std::vector<std::string> folders = BackupFolders(session_->WriteSafety);
  const std::optional<std::uint32_t> serial = ConnectedUnitSerial(*session_);
  std::vector<BackupFile> backups = BackupsOfUnit(ListBackups(folders, &error), serial);
  if (!error.empty()) errorPresenter_(QString::fromStdString(error));
  const QString unit = serial ? QStringLiteral("SN %1").arg(*serial, 8, 16, QLatin1Char('0')).toUpper()
                              : QStringLiteral("с неизвестным серийным номером");
  const QString where = folders.empty() ? QString() : QString::fromStdString(folders.front());
  const QString heading =
      backups.empty() ? QStringLiteral("Резервных копий устройства %1 нет (папка %2).").arg(unit, where)
                      : QStringLiteral("Резервные копии устройства %1, новые сверху. Выбранная копия будет показана "
                                       "перед записью, после записи таблица будет прочитана для проверки.")
                            .arg(unit);
  RestoreBackupDialog dialog(std::move(backups), heading, this);
  dialogRunner_(dialog);
  const std::optional<BackupFile> chosen = dialog.Chosen();
  if (!chosen) return;
  RunCommand([this, &chosen] {
    reviewAlways_ = true;
    const OpResult result = RestoreBackup(*session_, *chosen);
    reviewAlways_ = false;
    ShowFileError(result.fileError);
  });
}

QMenu* TfMain::CreateMemo1ContextMenu() {
  QMenu* menu = memo1_->createStandardContextMenu();
  menu->setObjectName(QStringLiteral("Memo1ContextMenu"));
  menu->addSeparator();
  QAction* save = menu->addAction(QStringLiteral("Сохранить журнал..."));
  save->setObjectName(QStringLiteral("Memo1SaveLog"));
  save->setEnabled(!memo1_->document()->isEmpty());
  connect(save, &QAction::triggered, this, &TfMain::Memo1SaveLogClick);
  return menu;
}

void TfMain::Memo1SaveLogClick() {
  const std::optional<std::string> path = ChooseNewFile("sdLog", QStringLiteral("TXT (*.txt)"), QStringLiteral("txt"),
                                                      QStringLiteral("t4700_log_%1.txt"));
  if (!path) return;
  QString text = memo1_->toPlainText();
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  const QByteArray bytes = text.toUtf8();
  std::string error;
  if (!WriteFileAtomically(*path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error)) {
    errorPresenter_(QString::fromStdString(error));
  }
}

}  // namespace t4700::gui
