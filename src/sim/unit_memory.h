#pragma once
// What the virtual unit keeps across restarts: its tables, DataLog, the
// firmware in its flash, the voice image and its calibration. A StateStore
// mirrors it into plain files of a folder, so the unit outlives the process.
#include <cstdint>
#include <string>

#include "sim/sim_bytes.h"

namespace t4700::sim {

struct FlashContent {
  Bytes image;                  // the firmware image as uploaded
  std::uint32_t storedCrc = 0;  // CRC-32 the loader was told the image has
  bool programmed = false;      // an upload ended complete; cleared when a new upload starts
};

struct UnitMemory {
  Bytes tprog;    // StructProgrammTableType, 716 bytes
  Bytes tprog2;   // StructProgrammTable2Type, 64 bytes
  Bytes dataLog;  // 8-byte records
  Bytes voice;    // the voice file as uploaded, CRC trailer included
  FlashContent flash;
  std::uint16_t calibration = 1200;  // supply voltage reference, 10 mV units
  bool bootMode = false;             // runs the boot loader (else the firmware in flash)

  // A unit as it leaves the factory.
  static UnitMemory Factory();
  // True when the flash holds a complete image whose CRC-32 matches.
  bool FlashValid() const;
};

enum class MemoryPart { TProg, TProg2, DataLog, Flash, Voice, Settings };

class StateStore {
 public:
  explicit StateStore(std::string dir) : dir_(std::move(dir)) {}

  // Replaces the parts found in the folder; missing or damaged files leave the defaults.
  void Load(UnitMemory* memory);
  // Writes one part as a whole new file in place of the old one.
  bool Save(const UnitMemory& memory, MemoryPart part);
  // Why the first failed save failed ("" while every save succeeded): a part
  // once lost stays lost for this run, whatever later saves do.
  const std::string& SaveError() const { return saveError_; }

 private:
  std::string dir_;
  std::string saveError_;
};

}  // namespace t4700::sim
