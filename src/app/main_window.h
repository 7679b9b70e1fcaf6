#pragma once
// TfMain: the main window. It holds the log, the progress bars, the Break
// button and the menu from which every operation starts; it owns the session
// (link, buffers, records) and is the Host through which the core reports.
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/hid_backend.h"
#include "link/host.h"
#include "link/trace_backend.h"
#include "ops/operations.h"
#include "ops/session.h"

namespace t4700::gui {

class TForm4;
class TFormTProg;
class TFormTProg2;

// Where the window finds its configuration and writes its DataLog files.
struct MainWindowPaths {
  std::string iniFile;
  std::string programFolder;
};

class TfMain : public QMainWindow, public Host {
  Q_OBJECT

 public:
  TfMain(std::unique_ptr<HidBackend> backend, MainWindowPaths paths, QWidget* parent = nullptr);
  ~TfMain() override;

  // The other windows of the run, created after this one; the editors are
  // registered with the session for the table operations.
  void AttachWindows(TForm4* form4, TFormTProg* formTProg, TFormTProg2* formTProg2);

  Session& session() { return *session_; }

  // Controls, by their form names.
  QPlainTextEdit* Memo1() const { return memo1_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  QProgressBar* ProgressBar2() const { return progressBar2_; }
  QLabel* Label1() const { return label1_; }
  QPushButton* ButtonBreak() const { return buttonBreak_; }
  QTimer* Timer1() const { return timer1_; }
  QTimer* Timer2() const { return timer2_; }
  // A menu item by its name ("MenuNastrPodmenuReadTProg").
  QAction* MenuItem(const QString& name) const;

  // Shows a file dialog and returns the chosen path; tests replace it.
  using FileDialogRunner = std::function<std::optional<QString>(QFileDialog& dialog)>;
  void SetFileDialogRunner(FileDialogRunner runner) { fileDialogRunner_ = std::move(runner); }
  // Tells the user about a file the platform could not open, read or write.
  using ErrorPresenter = std::function<void(const QString& message)>;
  void SetErrorPresenter(ErrorPresenter presenter) { errorPresenter_ = std::move(presenter); }
  // Runs a modal dialog (the review of a write, the choice of a backup) and
  // returns its result code; tests replace it.
  using DialogRunner = std::function<int(QDialog& dialog)>;
  void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }

  // Host
  void Log(std::string_view utf8Line) override;
  void AppendToLastLine(std::string_view utf8Text) override;
  void SetProgressRange(ProgressBarId bar, int min, int max) override;
  void SetProgressPosition(ProgressBarId bar, int position) override;
  int ProgressPosition(ProgressBarId bar) const override;
  void SetChannelCaption(std::string_view text) override;
  void ProcessEvents() override;
  void Pause(std::chrono::milliseconds duration) override;
  bool TakeBreakRequest() override;
  void EnableMenus(bool connected) override;
  void SetTimerActive(TimerId timer, bool active) override;

  // Reads SpinEditUfeed of TForm4 and sends the calibration request.
  void CalibrationUfeed();
  // The transport closed: logs it and disables the device commands. Any thread.
  void HidLinkClose();

 public slots:
  void MenuConnectPodmenuQRTClick();
  void MenuConnectPodmenuQRTExitClick();
  void MenuConnectPodmenuUSBClick();
  void MenuConnectPodmenuMonitoringMsgClick();
  void MenuNastrPodmenuReadTProgClick();
  void MenuNastrPodmenuWriteTProgClick();
  void MenuNastrPodmenuLoadFileClick();
  void MenuNastrPodmenuSaveFileClick();
  void MenuFirmwarePodmenuGotoBootClick();
  void MenuFirmwarePodmenuUploadClick();
  void MenuFirmwarePodmenuDeviceInfoClick();
  void MenuVoicePodmenuUploadClick();
  void MenuVoicePodmenuCheckCRCClick();
  void MenuVoicePodmenuVoiceInfoClick();
  void MenuSpecFunctionPodmenuCalibrationUfeedClick();
  void MenuSpecFunctionPodmenuReadDataLogClick();
  void MenuSpecFunctionPodmenuReadTProg2Click();
  void MenuSpecFunctionPodmenuWriteTProg2Click();
  void MenuSpecFunctionPodmenuResetClick();
  void MenuSpecFunctionPodmenuFactoryDefaultTProgClick();
  void ButtonBreakClick();
  void Memo1DblClick();
  void Timer1Timer();
  void Timer2Timer();
  // Additions for the installer (main_window_aids.cpp): the log saved to a
  // file from Memo1's context menu, and the write's read-back switched from
  // the settings menu.
  void Memo1SaveLogClick();
  void MenuNastrPodmenuVerifyAfterWriteClick(bool checked);
  void MenuNastrPodmenuShowChangesClick(bool checked);
  void MenuNastrPodmenuRestoreBackupClick();
  // Starts or stops recording the exchange with the devices (main_window_trace.cpp).
  void MenuSpecFunctionPodmenuTraceClick();

 public:
  // Memo1's context menu: the usual copy items, then "Сохранить журнал...".
  QMenu* CreateMemo1ContextMenu();
  // Records every report to path from now on (--trace); a file that cannot be
  // created is reported. The ini file's TraceFile= then stays unused.
  bool StartTrace(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  bool FormClose();
  void BuildControls();
  void BuildMenus();  // main_window_menus.cpp
  void BuildInstallerAids();
  // The review before a table write (session's ReviewBeforeWrite).
  ReviewAnswer ReviewTableWrite(const TableWriteReview& review);
  // The trace layer under the session's link, switched off until a trace starts.
  std::unique_ptr<HidBackend> WithTraceLayer(std::unique_ptr<HidBackend> backend);
  // TraceFile= of the ini file, once the window runs, unless a trace was chosen.
  void StartConfiguredTrace(const std::string& traceFile);

  bool OnGuiThread() const;
  // Runs fn now on the GUI thread, or queues it there from another thread.
  void RunOnGuiThread(std::function<void()> fn);
  QProgressBar* Bar(ProgressBarId bar) const;
  int& LogicalMax(ProgressBarId bar) { return bar == ProgressBarId::Radio ? progressBar2Max_ : progressBar1Max_; }

  // Refuses (one log line, nothing sent) while another operation runs.
  bool RefuseWhileBusy();
  // Runs one command with Session::OperationRunning set; refused while busy.
  void RunCommand(const std::function<void()>& command);
  // A command on files only: refused while busy, but its dialogs and editor
  // hold no guard, so the keep-alive goes on while they are open.
  void RunFileCommand(const std::function<void()>& command);
  void RunReportingErrors(const std::function<void()>& command);
  void ShowFileError(const std::optional<FileError>& error);
  enum class FileDialogId { OpenDialog1, sd1, od2, ODVoice };
  QFileDialog* FileDialog(FileDialogId id);
  // Shows one of the open dialogs starting in DirForFiles.
  std::optional<std::string> ChooseOpenFile(FileDialogId id);
  std::optional<std::string> ChooseSaveFile(const std::string& proposedPath);
  // A save dialog of its own for a new file in DirForFiles, proposing
  // namePattern with the date and time for %1.
  std::optional<std::string> ChooseNewFile(const char* dialogName, const QString& filter, const QString& suffix,
                                           const QString& namePattern);
  // The file of an upload, chosen with the keep-alive off; cancelling resumes it.
  std::optional<std::string> ChooseUploadFile(FileDialogId id);

  MainWindowPaths paths_;
  std::shared_ptr<TraceSwitch> traceSwitch_ = std::make_shared<TraceSwitch>();
  std::string traceBackendKind_ = "hid";
  bool traceChosen_ = false;  // a trace was asked for before TraceFile= of the ini applies
  std::unique_ptr<Session> session_;
  std::atomic<bool> breakRequested_{false};

  QPlainTextEdit* memo1_ = nullptr;
  QProgressBar* progressBar2_ = nullptr;
  QLabel* label1_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  QPushButton* buttonBreak_ = nullptr;
  int progressBar1Max_ = 100;  // the range as set; a bar never shows an empty range
  int progressBar2Max_ = 100;
  QTimer* timer1_ = nullptr;
  QTimer* timer2_ = nullptr;
  std::array<QFileDialog*, 4> fileDialogs_{};

  // What a menu item needs to be enabled, besides a connection.
  enum class ItemNeeds { Nothing, RadioLink, AnyMode, BootMode, ConfigMode };
  struct DeviceItem {
    QAction* action;
    ItemNeeds needs;
  };
  std::vector<DeviceItem> deviceItems_;  // the items EnableMenus switches
  QAction* monitoringItem_ = nullptr;
  QAction* showChangesItem_ = nullptr;
  QAction* traceItem_ = nullptr;

  TForm4* form4_ = nullptr;
  TFormTProg* formTProg_ = nullptr;
  TFormTProg2* formTProg2_ = nullptr;

  FileDialogRunner fileDialogRunner_;
  DialogRunner dialogRunner_ = [](QDialog& dialog) { return dialog.exec(); };
  bool showChanges_ = true;     // "Показывать изменения перед записью"
  bool reviewAlways_ = false;   // a restore is reviewed whatever the switch says
  ErrorPresenter errorPresenter_;
};

}  // namespace t4700::gui
