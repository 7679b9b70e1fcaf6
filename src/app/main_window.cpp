#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <algorithm>
#include <thread>

#include "app/calibration_dialog.h"
#include "app/form_tprog.h"
#include "app/form_tprog2.h"
#include "app/utf8_text.h"
#include "app/window_font.h"
#include "link/connection.h"
#include "ops/config.h"
#include "ops/table_backup.h"

namespace t4700::gui {
namespace {

constexpr int kClientWidth = 694;
constexpr int kClientHeight = 382;

QFileDialog* MakeFileDialog(QWidget* parent, const char* name, const QString& filter, const QString& suffix,
                            QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setNameFilter(filter);
  dialog->setDefaultSuffix(suffix);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  return dialog;
}

}  // namespace

TfMain::TfMain(std::unique_ptr<HidBackend> backend, MainWindowPaths paths, QWidget* parent)
    : QMainWindow(parent), paths_(std::move(paths)) {
  setObjectName(QStringLiteral("fMain"));
  session_ = std::make_unique<Session>(*this, WithTraceLayer(std::move(backend)));
  fileDialogRunner_ = [](QFileDialog& dialog) -> std::optional<QString> {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  };
  errorPresenter_ = [this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); };
  BuildControls();
  BuildMenus();
  // The client area is fixed; the menu bar sits above it.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  BuildInstallerAids();
  FormCreate();
}

TfMain::~TfMain() {
  // The link's reader thread reports through this window: stop it first.
  session_.reset();
}

void TfMain::BuildControls() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  memo1_ = new QPlainTextEdit(client);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setGeometry(4, 4, 686, 305);
  memo1_->setReadOnly(true);
  memo1_->setFont(LogFont());
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo1_->viewport()->installEventFilter(this);

  progressBar2_ = new QProgressBar(client);
  progressBar2_->setObjectName(QStringLiteral("ProgressBar2"));
  progressBar2_->setGeometry(4, 315, 665, 9);

  label1_ = new QLabel(QStringLiteral("???"), client);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->move(675, 311);
  label1_->adjustSize();

  progressBar1_ = new QProgressBar(client);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setGeometry(4, 330, 686, 9);

  for (QProgressBar* bar : {progressBar1_, progressBar2_}) {
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
  }

  buttonBreak_ = new QPushButton(QStringLiteral("Break"), client);
  buttonBreak_->setObjectName(QStringLiteral("ButtonBreak"));
  buttonBreak_->setGeometry(4, 345, 686, 28);
  connect(buttonBreak_, &QPushButton::clicked, this, &TfMain::ButtonBreakClick);

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(kKeepAlivePeriodMs);
  connect(timer1_, &QTimer::timeout, this, &TfMain::Timer1Timer);
  timer2_ = new QTimer(this);
  timer2_->setObjectName(QStringLiteral("Timer2"));
  timer2_->setInterval(kMonitoringPollPeriodMs);
  connect(timer2_, &QTimer::timeout, this, &TfMain::Timer2Timer);

}

// The dialogs are made when first needed: building four file dialogs costs
// more than the rest of the window together.
QFileDialog* TfMain::FileDialog(FileDialogId id) {
  QFileDialog*& dialog = fileDialogs_[static_cast<std::size_t>(id)];
  if (dialog != nullptr) return dialog;
  switch (id) {
    case FileDialogId::OpenDialog1:
      dialog = MakeFileDialog(this, "OpenDialog1", QStringLiteral("PLD (*.pld)"), QString(), QFileDialog::AcceptOpen);
      break;
    case FileDialogId::sd1:
      dialog = MakeFileDialog(this, "sd1", QStringLiteral("NLD (*.nld)"), QStringLiteral("nld"), QFileDialog::AcceptSave);
      break;
    case FileDialogId::od2:
      dialog = MakeFileDialog(this, "od2", QStringLiteral("NLD (*.nld)"), QStringLiteral("nld"), QFileDialog::AcceptOpen);
      break;
    case FileDialogId::ODVoice:
      dialog = MakeFileDialog(this, "ODVoice", QStringLiteral("BIN (*.bin)"), QStringLiteral("bin"),
                              QFileDialog::AcceptOpen);
      break;
  }
  return dialog;
}

std::optional<std::string> TfMain::ChooseNewFile(const char* dialogName, const QString& filter, const QString& suffix,
                                                 const QString& namePattern) {
  const std::unique_ptr<QFileDialog> dialog(MakeFileDialog(this, dialogName, filter, suffix, QFileDialog::AcceptSave));
  dialog->setDirectory(FromUtf8(session_->DirForFiles));
  dialog->selectFile(namePattern.arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
  const std::optional<QString> path = fileDialogRunner_(*dialog);
  if (!path) return std::nullopt;
  return path->toStdString();
}

void TfMain::AttachWindows(TForm4* form4, TFormTProg* formTProg, TFormTProg2* formTProg2) {
  form4_ = form4;
  formTProg_ = formTProg;
  formTProg2_ = formTProg2;
  session_->TProgEditor = formTProg;
  session_->TProg2Editor = formTProg2;
}

// ---- Start and close ---------------------------------------------------------

void TfMain::FormCreate() {
  setWindowTitle(QStringLiteral("T4700 2400MHz Vazedero v3.37"));
  std::string configError;
  const AppConfig config = LoadConfig(paths_.iniFile, paths_.programFolder, &configError);
  if (!configError.empty()) session_->host.Log(configError + "; the default settings are used");
  session_->DirForFiles = config.DirForFiles;
  session_->MsgChannelValue = config.MsgChannelValue;
  ConfigureBackups(session_->WriteSafety, paths_.iniFile, config.BackupDir);
  showChanges_ = config.ShowChangesBeforeWrite;
  showChangesItem_->setChecked(showChanges_);
  StartConfiguredTrace(config.TraceFile);
  monitoringItem_->setVisible(config.MonitoringMenuVisible);
  EnableMenus(false);
}

bool TfMain::FormClose() {
  const ConfigSaveResult result =
      SaveDirForFilesIfChanged(paths_.iniFile, paths_.programFolder, session_->DirForFiles);
  ShowFileError(result.fileError);
  return !result.fileError;
}

void TfMain::closeEvent(QCloseEvent* event) {
  // Closing in the middle of an upload would leave the unit half written.
  if (RefuseWhileBusy()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// ---- Log, progress, timers: the Host ----------------------------------------

bool TfMain::OnGuiThread() const { return QThread::currentThread() == thread(); }

void TfMain::RunOnGuiThread(std::function<void()> fn) {
  if (OnGuiThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TfMain::Log(std::string_view utf8Line) {
  RunOnGuiThread([this, line = FromUtf8(utf8Line)] {
    memo1_->appendPlainText(line);
    memo1_->verticalScrollBar()->setValue(memo1_->verticalScrollBar()->maximum());
  });
}

void TfMain::AppendToLastLine(std::string_view utf8Text) {
  RunOnGuiThread([this, text = FromUtf8(utf8Text)] {
    QTextCursor cursor(memo1_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
  });
}

QProgressBar* TfMain::Bar(ProgressBarId bar) const {
  return bar == ProgressBarId::Radio ? progressBar2_ : progressBar1_;
}

void TfMain::SetProgressRange(ProgressBarId bar, int min, int max) {
  RunOnGuiThread([this, bar, min, max] {
    // An empty range would make the bar spin as "busy"; keep it still instead.
    Bar(bar)->setRange(min, std::max(max, min + 1));
    LogicalMax(bar) = std::max(max, min);
  });
}

void TfMain::SetProgressPosition(ProgressBarId bar, int position) {
  RunOnGuiThread([this, bar, position] {
    // Positions outside the range are clamped, not dropped.
    QProgressBar* widget = Bar(bar);
    widget->setValue(std::clamp(position, widget->minimum(), LogicalMax(bar)));
  });
}

int TfMain::ProgressPosition(ProgressBarId bar) const { return Bar(bar)->value(); }

void TfMain::SetChannelCaption(std::string_view text) {
  RunOnGuiThread([this, caption = FromUtf8(text)] {
    label1_->setText(caption);
    label1_->adjustSize();
  });
}

void TfMain::ProcessEvents() {
  if (OnGuiThread()) QCoreApplication::processEvents();
}

void TfMain::Pause(std::chrono::milliseconds duration) {
  if (!OnGuiThread()) {
    std::this_thread::sleep_for(duration);
    return;
  }
  // The window stays live; a second command chosen meanwhile is refused by RunCommand.
  const QDeadlineTimer deadline(duration.count());
  for (;;) {
    QCoreApplication::processEvents();
    const qint64 left = deadline.remainingTime();
    if (left <= 0) break;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 5)));
  }
}

bool TfMain::TakeBreakRequest() { return breakRequested_.exchange(false); }

void TfMain::SetTimerActive(TimerId timer, bool active) {
  RunOnGuiThread([this, timer, active] {
    QTimer* widget = timer == TimerId::KeepAlive ? timer1_ : timer2_;
    if (active) {
      widget->start();
    } else {
      widget->stop();
    }
  });
}

// ---- Window events -----------------------------------------------------------

void TfMain::ButtonBreakClick() { breakRequested_ = true; }

void TfMain::Memo1DblClick() { memo1_->clear(); }

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo1_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    Memo1DblClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfMain::HidLinkClose() {
  RunOnGuiThread([this] { session_->link.HidLinkClose(); });
}

}  // namespace t4700::gui
