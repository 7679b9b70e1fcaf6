#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "app/app_options.h"
#include "app/app_windows.h"
#include "app/first_paint.h"
#include "app/window_font.h"
#include "ops/config.h"

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  QApplication::setFont(t4700::gui::WindowFont());

  std::string error;
  const std::optional<t4700::gui::AppOptions> options = t4700::gui::ParseAppOptions(QApplication::arguments(), &error);
  if (!options) {
    std::fprintf(stderr, "t4700-tool: %s\n%s", error.c_str(), t4700::gui::AppUsage().c_str());
    return 2;
  }

  try {
    t4700::gui::MainWindowPaths paths;
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    paths.iniFile =
        options->iniFile.empty() ? t4700::WritableIniPath(t4700::IniPathForProgram(program)) : options->iniFile;
    paths.programFolder = QCoreApplication::applicationDirPath().toStdString();

    t4700::gui::AppWindows windows(t4700::gui::CreateBackend(*options), paths);
    t4700::gui::TfMain& fMain = windows.fMain();
    if (!options->traceFile.empty()) fMain.StartTrace(options->traceFile);
    t4700::gui::CenterOnScreen(&fMain);

    if (options->benchmarkStartup || !options->screenshotFile.empty()) {
      t4700::gui::AfterFirstPaint(&fMain, [&] {
        if (options->benchmarkStartup) {
          std::printf("startup_ms %lld\n", static_cast<long long>(sinceStart.elapsed()));
          std::fflush(stdout);
        }
        if (!options->screenshotFile.empty()) fMain.grab().save(QString::fromStdString(options->screenshotFile));
        QCoreApplication::exit(0);
      });
    }
    fMain.show();
    return QApplication::exec();
  } catch (const std::invalid_argument& e) {  // bad simulator knobs or trace file: a usage error
    std::fprintf(stderr, "t4700-tool: %s\n", e.what());
    QMessageBox::critical(nullptr, QStringLiteral("T4700"), QString::fromUtf8(e.what()));
    return 2;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("T4700"), QString::fromUtf8(e.what()));
    return 1;
  }
}
