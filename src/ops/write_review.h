#pragma once
// The review before a table write: what the write changes on the unit
// compared with the table the unit last delivered, and the user's answer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ops/operations.h"

namespace t4700 {

// What writing `toWrite` changes compared with the unit's table of this run
// (backup left empty).
TableWriteReview ReviewTableWrite(const Session& session, TableKind table, std::span<const std::uint8_t> toWrite);

// The review as text: a heading, then one line per change.
std::vector<std::string> ReviewLines(const TableWriteReview& review);

// Makes the backup and asks WriteSafety.ReviewBeforeWrite (when set) about
// writing `toWrite`; true when the write may go on. A cancelled write leaves
// no backup behind and says so in the log.
bool ConfirmTableWrite(Session& session, TableKind table, std::span<const std::uint8_t> toWrite);

}  // namespace t4700
