#pragma once
// Device and file operations behind the menu commands of the main window and
// the transfer / firmware commands of the command line.
//
// Every device operation stops the radio keep-alive at its start and resumes
// it on every way out (except reset and go-to-boot, which leave it off until
// the next connect). Errors from the unit become log lines;
// errors from files come back as a FileError for the caller to show (a message
// box in the GUI, one line and exit status 2 on the command line).
//
// Each operation sets Session::OperationRunning while it runs and restores it
// afterwards; it does not refuse to start when the flag is already set, so the
// caller (the GUI's menus) must not start a second operation inside the first.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ops/session.h"

namespace t4700 {

// Results of device operations: 0 = done and accepted, 1 = failed or refused
// (the reason is already in the log).
constexpr int kOpOk = 0;
constexpr int kOpFailed = 1;

// A file that could not be opened, read or written.
struct FileError {
  std::string file;     // the path as given
  std::string message;  // one line naming the file and the reason
};

// Result of an operation that touches files.
struct OpResult {
  int status = kOpOk;                  // kOpOk or kOpFailed (device or file-format trouble, logged)
  std::optional<FileError> fileError;  // set when a platform file operation failed
  bool ok() const { return status == kOpOk && !fileError; }
};

// ---- Table transfer (table_transfer.cpp) ---------------------------------

// Reads the table from the unit. After a good read of the full table the
// record is updated, the editor (Session::TProgEditor / TProg2Editor) is
// filled and shown modally, and "Сохранить" leads straight to WriteTable.
// Without an editor the record is updated and nothing is shown.
// MenuNastrPodmenuReadTProgClick / MenuSpecFunctionPodmenuReadTProg2Click.
int ReadTable(Session& session, TableKind table);

// Writes the table: takes the editor's values into the record, then sends
// start request, 24-byte blocks and finish request. Refused (three "Error !!!"
// lines, nothing sent) unless the table's buffer holds exactly one table.
// MenuNastrPodmenuWriteTProgClick / MenuSpecFunctionPodmenuWriteTProg2Click.
int WriteTable(Session& session, TableKind table);

// Writes `bytes` as the table (a backup being restored): the editor is left
// out of the write and updated after it, and the write is always read back.
// When the user cancels the review, the buffer and the record stay as they were.
int RestoreTable(Session& session, TableKind table, std::span<const std::uint8_t> bytes);

// ---- Table files (table_files.cpp) ---------------------------------------

// Asks the user for the file to save to; receives the proposed path
// (CurrentTableFile), returns the chosen path or nullopt when cancelled.
using ChooseSavePath = std::function<std::optional<std::string>(const std::string& proposedPath)>;

// Loads a .nld file chosen by the user: sets DirForFiles and CurrentTableFile,
// checks the size (716 bytes, else the warning line and status kOpFailed),
// fills TProgBuf and TProg, shows the editor; on "Сохранить" runs
// SaveTableFile with chooseSavePath (may be empty: then nothing is saved).
// On a file error TProgBuf, TProg and the editor stay as they were.
// MenuNastrPodmenuLoadFileClick (after the open dialog).
OpResult LoadTableFile(Session& session, const std::string& path, const ChooseSavePath& chooseSavePath);

// Saves the record TProg (never TProgBuf) to a file. Does nothing at all,
// without asking, while TProgBuf is empty. Otherwise asks chooseSavePath
// (cancel: nothing happens), sets CurrentTableFile, takes the editor's values,
// logs the lines and writes the 716 bytes through a complete new file.
// MenuNastrPodmenuSaveFileClick.
OpResult SaveTableFile(Session& session, const ChooseSavePath& chooseSavePath);

// Command-line forms of table 2, which has no file form in the GUI: a raw
// 64-byte file. The load fills TProg2Buf and TProg2; the save writes TProg2.
OpResult LoadTable2File(Session& session, const std::string& path);
OpResult SaveTable2File(Session& session, const std::string& path);

// ---- Commands to the unit as a whole (unit_commands.cpp) -----------------

// Sends 0x77, disables the device commands whatever the send gave, and asks
// for a new connection. The keep-alive stays off. Returns the send's result.
// MenuSpecFunctionPodmenuResetClick.
int ResetUnit(Session& session);

// Sends 0x76 and shows the unit's 0xF6 reply. kOpOk only for 0xF6 with
// status 0. MenuSpecFunctionPodmenuFactoryDefaultTProgClick.
int FactoryDefaults(Session& session);

// ---- DataLog (datalog.cpp) -----------------------------------------------

struct LogTime {
  int day = 1;     // 1..31
  int month = 1;   // 1..12
  int year = 0;    // years since 2000
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since 2000-01-01 00:00:00 to a calendar time (every fourth year leaps).
LogTime DecodeLogTime(std::uint32_t secondsSince2000);

// Reads the unit's DataLog and writes one "log" + YYMMDD_hhmmss + ".txt" file
// per finished segment into folder (both front ends pass DataLogFolder(), see
// config.h), naming the folder once before the first file.
// Break (Host::TakeBreakRequest) ends the read as a normal end ("DataLog read
// OK", files already written stay) but returns kOpFailed, as the log is not
// complete. So does a complete read whose CRC-32 differs from the header's
// (one warning line after "DataLog read OK"). A gap in the block numbers, or
// no new block for kNewBlockTimeout, ends the read as incomplete; the segment
// in hand is dropped. A file that cannot be written ends the read with fileError.
// MenuSpecFunctionPodmenuReadDataLogClick.
OpResult ReadDataLog(Session& session, const std::string& folder);

// ---- Boot mode and firmware upload (firmware_upload.cpp) -----------------

// Sends 0x75 (radio) or 0x74 (USB), disables the device commands and asks for
// a new connection. kOpFailed when no unit is connected.
// MenuFirmwarePodmenuGotoBootClick.
int GotoBoot(Session& session);

// Reads the .pld package at path into UploadImage (DirForFiles becomes its
// folder), checks it and uploads it to a unit in boot mode, then runs the
// unit's flash check. kOpOk only when the transfer status and the flash check
// are both 0. MenuFirmwarePodmenuUploadClick (after the open dialog).
OpResult UploadFirmware(Session& session, const std::string& path);

// ---- Voice image (voice_upload.cpp) --------------------------------------

// Reads the .bin voice image at path into UploadImage (DirForFiles becomes its
// folder), checks it, uploads it (Break honoured every 65 536 bytes) and runs
// CheckVoiceCrcInDevice. kOpOk only when the transfer status and the unit's
// check are both 0 and no Break cut the upload short.
// MenuVoicePodmenuUploadClick (after the open dialog).
OpResult UploadVoice(Session& session, const std::string& path);

// The unit's check of its voice image: start, then a poll every 500 ms while
// the unit answers "still running", one dot per poll. Break ends the polling.
// kOpOk only when the unit reports the image correct. No keep-alive handling.
int CheckVoiceCrcInDevice(Session& session);

// MenuVoicePodmenuCheckCRCClick: keep-alive off, CheckVoiceCrcInDevice, keep-alive on.
int CheckVoiceCrc(Session& session);

// Asks the unit for its voice image's name, length, CRC and flash id (0x15).
// MenuVoicePodmenuVoiceInfoClick.
int VoiceInfo(Session& session);

}  // namespace t4700
