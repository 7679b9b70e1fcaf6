#pragma once
// The dialogs around table writes: the review of what a write changes on the
// unit, and the choice of a backup to restore.
#include <QDialog>
#include <optional>
#include <vector>

#include "ops/backup_list.h"
#include "ops/session.h"

class QTableWidget;

namespace t4700::gui {

// Lists the changes (or says there is no comparison, or no change), says
// where the unit's table was kept, and asks. exec(): Accepted "Записать",
// Rejected "Отмена", kReadFirst "Прочитать таблицу из устройства".
class WriteReviewDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kReadFirst = 2;
  WriteReviewDialog(const TableWriteReview& review, QWidget* parent);
  static ReviewAnswer AnswerOf(int result);
};

// The backups of the connected unit, newest first; Accepted with one chosen.
class RestoreBackupDialog : public QDialog {
  Q_OBJECT

 public:
  RestoreBackupDialog(std::vector<BackupFile> backups, const QString& heading, QWidget* parent);
  std::optional<BackupFile> Chosen() const;

 private:
  std::vector<BackupFile> backups_;
  QTableWidget* table_ = nullptr;
};

}  // namespace t4700::gui
