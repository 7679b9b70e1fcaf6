#include "app/app_options.h"

#include <stdexcept>

#include "link/replay_backend.h"
#include "link/system_hid_backend.h"
#include "sim/sim_backend.h"
#include "sim/sim_options.h"

namespace t4700::gui {

std::optional<AppOptions> ParseAppOptions(const QStringList& arguments, std::string* error) {
  AppOptions options;
  auto takeValue = [&](qsizetype* i, const QString& name, std::string* value) {
    if (*i + 1 >= arguments.size()) {
      *error = name.toStdString() + " needs a value";
      return false;
    }
    *value = arguments[++*i].toStdString();
    return true;
  };
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--simulate")) {
      options.simulate = true;
    } else if (arg.startsWith(QLatin1String("--simulate="))) {
      options.simulate = true;
      options.simKnobs = arg.mid(11).toStdString();
    } else if (arg == QLatin1String("--sim-state")) {
      if (!takeValue(&i, arg, &options.simStateDir)) return std::nullopt;
    } else if (arg == QLatin1String("--trace")) {
      if (!takeValue(&i, arg, &options.traceFile)) return std::nullopt;
    } else if (arg == QLatin1String("--replay")) {
      if (!takeValue(&i, arg, &options.replayFile)) return std::nullopt;
    } else if (arg == QLatin1String("--ini")) {
      if (!takeValue(&i, arg, &options.iniFile)) return std::nullopt;
    } else if (arg == QLatin1String("--screenshot")) {
      if (!takeValue(&i, arg, &options.screenshotFile)) return std::nullopt;
    } else if (arg == QLatin1String("--benchmark-startup")) {
      options.benchmarkStartup = true;
    } else {
      *error = "unknown option " + arg.toStdString();
      return std::nullopt;
    }
  }
  return options;
}

std::string AppUsage() {
  return "Usage: t4700-tool [--simulate[=KNOBS]] [--sim-state DIR] [--ini FILE] [--trace FILE] [--replay FILE]\n"
         "  --simulate[=KNOBS]  run against the built-in simulated unit and modem\n"
         "  --sim-state DIR     keep the simulated unit's memory in DIR between runs\n"
         "  --ini FILE          configuration file (default: beside the program, named after it)\n"
         "  --trace FILE        record every report to and from the devices in FILE\n"
         "  --replay FILE       answer from a trace recorded with --trace instead of a device\n"
         "Simulator knobs:\n" +
         sim::SimOptionsHelp();
}

std::unique_ptr<HidBackend> CreateBackend(const AppOptions& options) {
  std::string error;
  if (!options.replayFile.empty()) {
    std::unique_ptr<ReplayBackend> replay = ReplayBackend::Load(options.replayFile, &error);
    if (!replay) throw std::invalid_argument(error);
    return replay;
  }
  if (!options.simulate) return CreateSystemHidBackend();
  std::unique_ptr<sim::SimOptions> simOptions = sim::ParseSimOptions(options.simKnobs, &error);
  if (!simOptions) throw std::invalid_argument(error);
  return sim::CreateSimBackend(*simOptions, options.simStateDir);
}

}  // namespace t4700::gui
