#include "ops/write_review.h"

#include <filesystem>
#include <system_error>

#include "ops/table_backup.h"

namespace t4700 {

TableWriteReview ReviewTableWrite(const Session& session, TableKind table, std::span<const std::uint8_t> toWrite) {
  TableWriteReview review;
  review.table = table;
  const std::optional<std::span<const std::uint8_t>> unitTable = UnitTableOf(session, table);
  review.unitTableKnown = unitTable.has_value();
  if (unitTable) {
    review.changes = table == TableKind::TProg ? TProgChanges(*unitTable, toWrite) : TProg2Changes(*unitTable, toWrite);
  }
  return review;
}

std::vector<std::string> ReviewLines(const TableWriteReview& review) {
  const std::string name = review.table == TableKind::TProg ? "TProg" : "TProg2";
  std::vector<std::string> lines;
  if (!review.unitTableKnown) {
    lines.push_back("Таблица " + name +
                    " в этом сеансе из устройства не читалась: она будет заменена целиком, сравнить не с чем.");
  } else if (review.changes.empty()) {
    lines.push_back("Изменений нет: таблица " + name + " в устройстве совпадает с записываемой.");
  } else {
    lines.push_back("Изменится в устройстве (" + name + "): " + std::to_string(review.changes.size()));
    for (const TableChange& change : review.changes) lines.push_back("  " + ReviewLine(change));
  }
  return lines;
}

bool ConfirmTableWrite(Session& session, TableKind table, std::span<const std::uint8_t> toWrite) {
  for (;;) {
    TableWriteReview review = ReviewTableWrite(session, table, toWrite);
    review.backup = BackupBeforeTableWrite(session, table);
    if (!session.WriteSafety.ReviewBeforeWrite) return true;
    const ReviewAnswer answer = session.WriteSafety.ReviewBeforeWrite(review);
    if (answer == ReviewAnswer::Write) return true;
    // Nothing is written after all: the backup of this attempt would only
    // stand beside an identical one in the list of backups.
    if (review.backup.Made()) {
      std::error_code ec;
      std::filesystem::remove(review.backup.path, ec);
    }
    if (answer == ReviewAnswer::Cancel) {
      session.host.Log("Запись отменена: в устройство ничего не отправлено.");
      return false;
    }
    ReadTableForBackup(session, table);
  }
}

}  // namespace t4700
