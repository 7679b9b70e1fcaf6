// The menu commands of TfMain: each is a dialog, where it has one, then one
// core operation over the session.
#include <QFileInfo>
#include <exception>

#include "app/calibration_dialog.h"
#include "app/main_window.h"
#include "app/utf8_text.h"
#include "link/connection.h"
#include "ops/config.h"
#include "ops/device_info.h"
#include "ops/operations.h"

namespace t4700::gui {
namespace {

// The waits of an operation let the window run, so a second command could
// otherwise start inside the first and mix two exchanges on one reply buffer.
constexpr char kBusyLine[] = "Команда отклонена: дождитесь окончания текущей операции.";

}  // namespace

bool TfMain::RefuseWhileBusy() {
  if (!session_->OperationRunning) return false;
  Log(kBusyLine);
  return true;
}

void TfMain::RunCommand(const std::function<void()>& command) {
  if (RefuseWhileBusy()) return;
  struct RunningFlag {
    explicit RunningFlag(Session& s) : session(s) { session.OperationRunning = true; }
    ~RunningFlag() { session.OperationRunning = false; }
    Session& session;
  } running(*session_);
  RunReportingErrors(command);
}

void TfMain::RunFileCommand(const std::function<void()>& command) {
  if (RefuseWhileBusy()) return;
  RunReportingErrors(command);
}

void TfMain::RunReportingErrors(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    // Nothing may escape into the event loop; the user hears of it instead.
    errorPresenter_(FromUtf8(e.what()));
  }
}

void TfMain::ShowFileError(const std::optional<FileError>& error) {
  if (error) errorPresenter_(FromUtf8(error->message));
}

std::optional<std::string> TfMain::ChooseOpenFile(FileDialogId id) {
  QFileDialog* dialog = FileDialog(id);
  dialog->setDirectory(FromUtf8(session_->DirForFiles));
  dialog->selectFile(QString());
  const std::optional<QString> path = fileDialogRunner_(*dialog);
  if (!path) return std::nullopt;
  return path->toStdString();
}

std::optional<std::string> TfMain::ChooseUploadFile(FileDialogId id) {
  // The keep-alive stays off while the user chooses; cancelling resumes it.
  StopKeepAlive(session_->link);
  std::optional<std::string> path = ChooseOpenFile(id);
  if (!path) ResumeKeepAlive(session_->link);
  return path;
}

std::optional<std::string> TfMain::ChooseSaveFile(const std::string& proposedPath) {
  QFileDialog* sd1 = FileDialog(FileDialogId::sd1);
  if (proposedPath.empty()) {
    sd1->setDirectory(FromUtf8(session_->DirForFiles));
    sd1->selectFile(QString());
  } else {
    sd1->setDirectory(QFileInfo(FromUtf8(proposedPath)).absolutePath());
    sd1->selectFile(FromUtf8(proposedPath));
  }
  const std::optional<QString> path = fileDialogRunner_(*sd1);
  if (!path) return std::nullopt;
  return path->toStdString();
}

// ---- Connection ----------------------------------------------------------------

void TfMain::MenuConnectPodmenuQRTClick() {
  RunCommand([this] { ConnectRadio(session_->link); });
}

void TfMain::MenuConnectPodmenuQRTExitClick() {
  RunCommand([this] { LeaveRadio(session_->link); });
}

void TfMain::MenuConnectPodmenuUSBClick() {
  RunCommand([this] { ConnectUsb(session_->link); });
}

void TfMain::MenuConnectPodmenuMonitoringMsgClick() {
  RunCommand([this] { StartMonitoring(session_->link, session_->MsgChannelValue); });
}

void TfMain::Timer1Timer() {
  // A tick inside a device exchange is skipped quietly: the user started nothing.
  if (session_->OperationRunning) return;
  RunCommand([this] { KeepAliveTick(session_->link); });
}

void TfMain::Timer2Timer() {
  // A poll every 50 ms: skipped quietly while a command runs, not refused in the log.
  if (session_->OperationRunning) return;
  RunCommand([this] { MonitoringPoll(session_->link); });
}

// ---- Tables ----------------------------------------------------------------------

void TfMain::MenuNastrPodmenuReadTProgClick() {
  RunCommand([this] { ReadTable(*session_, TableKind::TProg); });
}

void TfMain::MenuNastrPodmenuWriteTProgClick() {
  RunCommand([this] { WriteTable(*session_, TableKind::TProg); });
}

void TfMain::MenuSpecFunctionPodmenuReadTProg2Click() {
  RunCommand([this] { ReadTable(*session_, TableKind::TProg2); });
}

void TfMain::MenuSpecFunctionPodmenuWriteTProg2Click() {
  RunCommand([this] { WriteTable(*session_, TableKind::TProg2); });
}

void TfMain::MenuNastrPodmenuLoadFileClick() {
  if (RefuseWhileBusy()) return;
  const std::optional<std::string> path = ChooseOpenFile(FileDialogId::od2);
  if (!path) return;
  RunFileCommand([this, &path] {
    const ChooseSavePath chooseSave = [this](const std::string& proposed) { return ChooseSaveFile(proposed); };
    ShowFileError(LoadTableFile(*session_, *path, chooseSave).fileError);
  });
}

void TfMain::MenuNastrPodmenuSaveFileClick() {
  RunFileCommand([this] {
    const ChooseSavePath chooseSave = [this](const std::string& proposed) { return ChooseSaveFile(proposed); };
    ShowFileError(SaveTableFile(*session_, chooseSave).fileError);
  });
}

// ---- The unit as a whole -----------------------------------------------------

void TfMain::MenuSpecFunctionPodmenuResetClick() {
  RunCommand([this] { ResetUnit(*session_); });
}

void TfMain::MenuSpecFunctionPodmenuFactoryDefaultTProgClick() {
  RunCommand([this] { FactoryDefaults(*session_); });
}

void TfMain::MenuSpecFunctionPodmenuReadDataLogClick() {
  RunCommand([this] { ShowFileError(ReadDataLog(*session_, DataLogFolder(paths_.programFolder)).fileError); });
}

void TfMain::MenuFirmwarePodmenuDeviceInfoClick() {
  RunCommand([this] { DeviceInfo(*session_); });
}

void TfMain::MenuSpecFunctionPodmenuCalibrationUfeedClick() {
  if (RefuseWhileBusy() || form4_ == nullptr) return;
  form4_->exec();
}

void TfMain::CalibrationUfeed() {
  if (form4_ == nullptr) return;
  const long value = form4_->SpinEditUfeed()->value();
  RunCommand([this, value] { t4700::CalibrationUfeed(*session_, value); });
}

// ---- Firmware and voice --------------------------------------------------------

void TfMain::MenuFirmwarePodmenuGotoBootClick() {
  RunCommand([this] { GotoBoot(*session_); });
}

void TfMain::MenuFirmwarePodmenuUploadClick() {
  if (RefuseWhileBusy()) return;
  const std::optional<std::string> path = ChooseUploadFile(FileDialogId::OpenDialog1);
  if (!path) return;
  RunCommand([this, &path] { ShowFileError(UploadFirmware(*session_, *path).fileError); });
}

void TfMain::MenuVoicePodmenuUploadClick() {
  if (RefuseWhileBusy()) return;
  const std::optional<std::string> path = ChooseUploadFile(FileDialogId::ODVoice);
  if (!path) return;
  RunCommand([this, &path] { ShowFileError(UploadVoice(*session_, *path).fileError); });
}

void TfMain::MenuVoicePodmenuCheckCRCClick() {
  RunCommand([this] { CheckVoiceCrc(*session_); });
}

void TfMain::MenuVoicePodmenuVoiceInfoClick() {
  RunCommand([this] { VoiceInfo(*session_); });
}

}  // namespace t4700::gui
