#pragma once
// The four windows of a run over a given HID backend, with the ini file in a
// fresh temporary folder, as the QtTests of the main window need them; and
// the same over the simulator.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/app_windows.h"
#include "sim/sim_backend.h"

namespace t4700::gui::test {

class WindowFixture {
 public:
  explicit WindowFixture(std::unique_ptr<HidBackend> backend, const QByteArray& iniContent = {}) {
    iniPath_ = dir_.filePath(QStringLiteral("t4700-tool.ini"));
    if (!iniContent.isNull()) {
      QFile file(iniPath_);
      file.open(QIODevice::WriteOnly);
      file.write(iniContent);
    }
    MainWindowPaths paths{iniPath_.toStdString(), dir_.path().toStdString()};
    windows_ = std::make_unique<AppWindows>(std::move(backend), paths);
    fMain().SetErrorPresenter([this](const QString& message) { errors_ << message; });
    // A review before a table write is answered "Записать" unless a test says otherwise.
    fMain().SetDialogRunner([](QDialog&) { return int(QDialog::Accepted); });
  }

  TfMain& fMain() { return windows_->fMain(); }
  AppWindows& windows() { return *windows_; }
  QString iniPath() const { return iniPath_; }
  QString folder() const { return dir_.path(); }
  QStringList& errors() { return errors_; }

  QStringList LogLines() { return fMain().Memo1()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

 private:
  QTemporaryDir dir_;
  QString iniPath_;
  std::unique_ptr<AppWindows> windows_;
  QStringList errors_;
};

// The windows over the simulated unit and modem, with the simulator's world
// at hand.
struct SimWindows {
  explicit SimWindows(const sim::SimOptions& options = {}, const QByteArray& iniContent = {}) {
    auto backend = sim::MakeSimBackend(options);
    world = backend->SharedWorld();
    window = std::make_unique<WindowFixture>(std::move(backend), iniContent);
  }

  std::shared_ptr<sim::SimWorld> world;
  std::unique_ptr<WindowFixture> window;
};

}  // namespace t4700::gui::test
