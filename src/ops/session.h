#pragma once
// The program-wide state of one run: link, buffers, records, file names.
// One object; tests make as many as they like.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/host.h"
#include "ops/write_safety.h"
#include "settings/builder.h"
#include "settings/tables.h"

namespace t4700 {

using ByteArray = std::vector<std::uint8_t>;

// What a table operation asks of an editor window. The command line has none
// (nullptr): put and get are then no-ops and the editor is never "saved".
class TableEditor {
 public:
  virtual ~TableEditor() = default;
  virtual void PutDataToAllControlElem() = 0;
  virtual void GetDataFromAllControlElem() = 0;
  // Shows the editor modally; true when closed with "Сохранить".
  virtual bool ShowModal() = 0;
};

struct Session {
  Session(Host& hostRef, std::unique_ptr<HidBackend> backend)
      : host(hostRef), link(hostRef, std::move(backend)) {}

  Host& host;
  DeviceLink link;

  ByteArray TProgBuf;
  ByteArray TProg2Buf;
  ByteArray UploadImage;
  StructProgrammTableType TProg;
  StructProgrammTable2Type TProg2;
  // The element slots of both editor windows and the layout cursor they share.
  ElementTable Elements;

  std::string CurrentTableFile;
  std::string DirForFiles;
  std::uint8_t MsgChannelValue = 5;

  TableEditor* TProgEditor = nullptr;
  TableEditor* TProg2Editor = nullptr;

  // Backups before table writes and the read-back after them.
  TableWriteSafety WriteSafety;

  // Set once a transfer's final EndUpload has gone out, so the unit may hold
  // what was sent; cleared when the transfer's blocks start. Atomic: the
  // command line's signal handler reads it to say what an interruption left.
  std::atomic<bool> EndUploadSent{false};

  // The command line's bound on the unit's voice check (the window has Break
  // instead): unset = poll until the unit answers. VoiceCheckTimedOut is set
  // when a check gave up at the bound.
  std::optional<std::chrono::seconds> VoiceCheckTimeout;
  bool VoiceCheckTimedOut = false;

  // Set while a device operation runs: its waits let the window process
  // events, so a second device command must not start inside the first.
  bool OperationRunning = false;
};

}  // namespace t4700
