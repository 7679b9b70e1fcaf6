#pragma once
// What protects a table write: the tables as the unit last delivered them,
// the folder their backups go to, and whether a write is read back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/table_changes.h"

namespace t4700 {

enum class TableKind { TProg, TProg2 };

// A table as a read delivered it (full length, good CRC), with the serial
// number of the unit it came from (nullopt: the unit never said).
struct DeliveredTable {
  std::optional<std::uint32_t> serial;
  std::vector<std::uint8_t> bytes;
};

// The backup made, or not, at the start of a write.
struct BackupOutcome {
  bool attempted = false;  // backups are on for this session
  std::string path;        // the file written; empty when there is none
  std::string reason;      // why there is none, when attempted
  bool Made() const { return !path.empty(); }
};

// What a write is about to do, shown to the user before anything is sent.
struct TableWriteReview {
  TableKind table = TableKind::TProg;
  // The unit's table was delivered by this unit in this run: `changes` holds
  // what the write changes. Otherwise the whole table is replaced unseen.
  bool unitTableKnown = false;
  std::vector<TableChange> changes;
  BackupOutcome backup;
};

enum class ReviewAnswer { Write, Cancel, ReadFirst };

struct TableWriteSafety {
  // Backups before a write go here; empty: no backups (a session nobody asked for them).
  std::string BackupFolder;
  // Tried when BackupFolder cannot take the file (a default folder beside an
  // installed program is read-only to its users); empty: none.
  std::string FallbackBackupFolder;
  // After an accepted write, read the table back and compare it byte for byte.
  bool VerifyAfterWrite = false;
  // Asked before every write, once the backup is made; empty: no review.
  // ReadFirst reads the unit's table (buffers and editor untouched) and asks again.
  std::function<ReviewAnswer(const TableWriteReview&)> ReviewBeforeWrite;

  std::optional<DeliveredTable> DeliveredTProg;
  std::optional<DeliveredTable> DeliveredTProg2;
};

}  // namespace t4700
