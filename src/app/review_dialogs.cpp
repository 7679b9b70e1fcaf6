#include "app/review_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/utf8_text.h"
#include "ops/write_review.h"

namespace t4700::gui {
namespace {

QLabel* WrappedLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QTableWidget* Table(const QStringList& headers, int rows, const char* name, QWidget* parent) {
  auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
  table->setObjectName(QLatin1String(name));
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setWordWrap(false);
  return table;
}

void SetCell(QTableWidget* table, int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setToolTip(text);
  table->setItem(row, column, item);
}

QString BackupText(const BackupOutcome& backup) {
  if (!backup.attempted) return QStringLiteral("Резервные копии не ведутся.");
  if (backup.Made()) return QStringLiteral("Прежняя таблица устройства сохранена: ") + FromUtf8(backup.path);
  return QStringLiteral("Резервная копия НЕ сделана (") + FromUtf8(backup.reason) +
         QStringLiteral("). После записи прежнюю таблицу устройства восстановить будет не из чего.");
}

}  // namespace

WriteReviewDialog::WriteReviewDialog(const TableWriteReview& review, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WriteReviewDialog"));
  setWindowTitle(QStringLiteral("Изменения перед записью"));
  auto* layout = new QVBoxLayout(this);
  const std::vector<std::string> lines = ReviewLines(review);
  QString summary = FromUtf8(lines.front());
  if (!review.unitTableKnown) {
    summary += QStringLiteral(" Прочитайте её сначала, чтобы увидеть, что изменится.");
  }
  layout->addWidget(WrappedLabel(summary, "ReviewSummary", this));

  if (!review.changes.empty()) {
    const QStringList headers = {QStringLiteral("№"), QStringLiteral("Параметр"), QStringLiteral("Страница"),
                                 QStringLiteral("Было"), QStringLiteral("Станет")};
    QTableWidget* table = Table(headers, static_cast<int>(review.changes.size()), "ReviewTable", this);
    for (int row = 0; row < table->rowCount(); ++row) {
      const TableChange& change = review.changes[static_cast<std::size_t>(row)];
      const QString number = change.number ? QString::number(*change.number) : QString();
      const QString caption = change.byteOffset
                                  ? QStringLiteral("Байт %1 (в редакторе не показан)").arg(*change.byteOffset)
                                  : FromUtf8(change.caption).trimmed();
      SetCell(table, row, 0, number);
      SetCell(table, row, 1, caption);
      SetCell(table, row, 2, FromUtf8(change.page));
      SetCell(table, row, 3, FromUtf8(change.oldValue));
      SetCell(table, row, 4, FromUtf8(change.newValue));
    }
    table->resizeColumnsToContents();
    table->setColumnWidth(1, std::min(table->columnWidth(1), 420));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumSize(760, std::min(80 + 24 * table->rowCount(), 420));
    layout->addWidget(table);
  }
  QLabel* backup = WrappedLabel(BackupText(review.backup), "ReviewBackup", this);
  if (review.backup.attempted && !review.backup.Made()) backup->setStyleSheet(QStringLiteral("color: #b00000;"));
  layout->addWidget(backup);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* write = buttons->addButton(QStringLiteral("Записать"), QDialogButtonBox::AcceptRole);
  write->setObjectName(QStringLiteral("ButtonWrite"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("ButtonCancel"));
  if (!review.unitTableKnown) {
    QPushButton* readFirst =
        buttons->addButton(QStringLiteral("Прочитать таблицу из устройства"), QDialogButtonBox::ActionRole);
    readFirst->setObjectName(QStringLiteral("ButtonReadFirst"));
    readFirst->setDefault(true);
    connect(readFirst, &QPushButton::clicked, this, [this] { done(kReadFirst); });
  } else {
    write->setDefault(true);
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

ReviewAnswer WriteReviewDialog::AnswerOf(int result) {
  if (result == QDialog::Accepted) return ReviewAnswer::Write;
  return result == kReadFirst ? ReviewAnswer::ReadFirst : ReviewAnswer::Cancel;
}

RestoreBackupDialog::RestoreBackupDialog(std::vector<BackupFile> backups, const QString& heading, QWidget* parent)
    : QDialog(parent), backups_(std::move(backups)) {
  setObjectName(QStringLiteral("RestoreBackupDialog"));
  setWindowTitle(QStringLiteral("Восстановить таблицу из резервной копии"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WrappedLabel(heading, "BackupsHeading", this));
  auto* buttons = new QDialogButtonBox(this);
  if (!backups_.empty()) {
    const QStringList headers = {QStringLiteral("Таблица"), QStringLiteral("Дата"), QStringLiteral("Время"),
                                 QStringLiteral("Файл")};
    table_ = Table(headers, static_cast<int>(backups_.size()), "BackupsTable", this);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < table_->rowCount(); ++row) {
      const BackupFile& backup = backups_[static_cast<std::size_t>(row)];
      SetCell(table_, row, 0, backup.table == TableKind::TProg ? QStringLiteral("TProg") : QStringLiteral("TProg2"));
      SetCell(table_, row, 1, FromUtf8(backup.date));
      SetCell(table_, row, 2, FromUtf8(backup.time));
      SetCell(table_, row, 3, FromUtf8(backup.path));
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(640, std::min(80 + 24 * table_->rowCount(), 360));
    table_->selectRow(0);
    layout->addWidget(table_);
    QPushButton* restore = buttons->addButton(QStringLiteral("Восстановить..."), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("ButtonRestore"));
    restore->setDefault(true);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  }
  QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("ButtonCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

std::optional<BackupFile> RestoreBackupDialog::Chosen() const {
  if (table_ == nullptr || result() != QDialog::Accepted) return std::nullopt;
  const int row = table_->currentRow();
  if (row < 0 || row >= static_cast<int>(backups_.size())) return std::nullopt;
  return backups_[static_cast<std::size_t>(row)];
}

}  // namespace t4700::gui
