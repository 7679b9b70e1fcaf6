// Recording the exchange with the devices: "Записывать обмен с устройством в
// файл..." in "Спец.функции" starts a trace to a chosen file and, chosen again,
// stops it; --trace or TraceFile= in the ini file start one with the window.
// The trace layer sits under the session's link from the start, switched off.
#include <QAction>
#include <QTimer>
#include <filesystem>

#include "app/main_window.h"
#include "link/replay_backend.h"
#include "link/trace_backend.h"
#include "platform/utf8_path.h"
#include "sim/sim_backend.h"

namespace t4700::gui {

std::unique_ptr<HidBackend> TfMain::WithTraceLayer(std::unique_ptr<HidBackend> backend) {
  if (auto* replay = dynamic_cast<ReplayBackend*>(backend.get())) {
    traceBackendKind_ = "replay";
    replay->SetOnStop([this](const std::string& line) { Log(line); });
  } else if (dynamic_cast<sim::SimBackend*>(backend.get()) != nullptr) {
    traceBackendKind_ = "simulator";
  }
  return std::make_unique<TraceBackend>(std::move(backend), traceSwitch_);
}

void TfMain::StartConfiguredTrace(const std::string& traceFile) {
  if (traceFile.empty()) return;
  std::filesystem::path path = platform::PathFromUtf8(traceFile);
  // A relative TraceFile= lies beside the ini file, as the backups do.
  if (path.is_relative()) path = platform::PathFromUtf8(paths_.iniFile).parent_path() / path;
  // Once the window runs, so that a trace asked for on the command line wins.
  QTimer::singleShot(0, this, [this, file = platform::PathToUtf8(path)] {
    if (!traceChosen_) StartTrace(file);
  });
}

bool TfMain::StartTrace(const std::string& path) {
  traceChosen_ = true;
  std::string error;
  const std::string header =
      TraceHeaderLine(std::string("t4700-tool ") + T4700_VERSION, "chosen in the window", traceBackendKind_);
  std::shared_ptr<TraceRecorder> recorder = TraceRecorder::Create(path, header, &error);
  const bool started = recorder != nullptr;
  if (started) {
    traceSwitch_->Start(std::move(recorder));
    Log(TraceStartedLine(path));
  } else {
    errorPresenter_(QString::fromStdString(error));  // a trace already running goes on
  }
  traceItem_->setChecked(traceSwitch_->On());
  return started;
}

void TfMain::MenuSpecFunctionPodmenuTraceClick() {
  if (traceSwitch_->On()) {
    traceSwitch_->Stop();
    Log("Запись обмена с устройством остановлена.");
    traceItem_->setChecked(false);
    return;
  }
  const std::optional<std::string> path = ChooseNewFile("sdTrace", QStringLiteral("TRACE (*.trace)"),
                                                      QStringLiteral("trace"), QStringLiteral("t4700_%1.trace"));
  if (!path) {
    traceItem_->setChecked(false);
    return;
  }
  StartTrace(*path);
}

}  // namespace t4700::gui
