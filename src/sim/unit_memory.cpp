// The unit's memory and its mirror in a folder of plain files.
#include "sim/unit_memory.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "ops/file_io.h"
#include "link/protocol.h"
#include "sim/sim_images.h"

namespace t4700::sim {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxStateFile = 64u << 20;

const char* FileName(MemoryPart part) {
  switch (part) {
    case MemoryPart::TProg: return "tprog.bin";
    case MemoryPart::TProg2: return "tprog2.bin";
    case MemoryPart::DataLog: return "datalog.bin";
    case MemoryPart::Flash: return "flash.bin";
    case MemoryPart::Voice: return "voice.bin";
    case MemoryPart::Settings: return "unit.txt";
  }
  return "unknown";
}

bool ReadWhole(const fs::path& path, Bytes* out) {
  std::string error;
  return ReadWholeFile(path, *out, error, kMaxStateFile);
}

std::string SettingsText(const UnitMemory& m) {
  std::ostringstream text;
  text << "mode=" << (m.bootMode ? "boot" : "config") << '\n'
       << "calibration=" << m.calibration << '\n'
       << "flash_programmed=" << (m.flash.programmed ? 1 : 0) << '\n'
       << "flash_crc=" << m.flash.storedCrc << '\n';
  return text.str();
}

void ParseSettings(const std::string& text, UnitMemory* m) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    unsigned long number = 0;
    bool numeric = std::sscanf(value.c_str(), "%lu", &number) == 1;
    if (key == "mode") m->bootMode = value == "boot";
    else if (key == "calibration" && numeric && number <= 0xFFFF) m->calibration = static_cast<std::uint16_t>(number);
    else if (key == "flash_programmed" && numeric) m->flash.programmed = number != 0;
    else if (key == "flash_crc" && numeric && number <= 0xFFFFFFFFul) m->flash.storedCrc = static_cast<std::uint32_t>(number);
  }
}

}  // namespace

UnitMemory UnitMemory::Factory() {
  UnitMemory m;
  m.tprog = FactoryTProg();
  m.tprog2 = FactoryTProg2();
  m.dataLog = FactoryDataLog();
  m.voice = SimVoiceFile("RU_v2.10", 2000);
  m.flash.image = SimFirmwareImage(kFactoryFirmwareVersion, 4096);
  m.flash.storedCrc = Crc32Of(m.flash.image);
  m.flash.programmed = true;
  return m;
}

bool UnitMemory::FlashValid() const {
  return flash.programmed && Crc32Of(flash.image) == flash.storedCrc;
}

void StateStore::Load(UnitMemory* m) {
  const fs::path dir = platform::PathFromUtf8(dir_);
  Bytes data;
  if (ReadWhole(dir / FileName(MemoryPart::TProg), &data) && data.size() == kTProgSize) m->tprog = data;
  if (ReadWhole(dir / FileName(MemoryPart::TProg2), &data) && data.size() == kTProg2Size) m->tprog2 = data;
  if (ReadWhole(dir / FileName(MemoryPart::DataLog), &data) && data.size() % kDataLogRecordSize == 0) m->dataLog = data;
  if (ReadWhole(dir / FileName(MemoryPart::Voice), &data) && data.size() <= kVoiceCapacity) m->voice = data;
  if (ReadWhole(dir / FileName(MemoryPart::Flash), &data) && data.size() <= kFlashCapacity) m->flash.image = data;
  if (ReadWhole(dir / FileName(MemoryPart::Settings), &data)) {
    ParseSettings(std::string(data.begin(), data.end()), m);
  }
}

bool StateStore::Save(const UnitMemory& m, MemoryPart part) {
  const Bytes* bytes = nullptr;
  std::string settings;
  switch (part) {
    case MemoryPart::TProg: bytes = &m.tprog; break;
    case MemoryPart::TProg2: bytes = &m.tprog2; break;
    case MemoryPart::DataLog: bytes = &m.dataLog; break;
    case MemoryPart::Flash: bytes = &m.flash.image; break;
    case MemoryPart::Voice: bytes = &m.voice; break;
    case MemoryPart::Settings: settings = SettingsText(m); break;
  }
  const fs::path dir = platform::PathFromUtf8(dir_);
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string error;
  const bool saved = bytes ? WriteFileAtomically(dir / FileName(part), *bytes, error)
                           : WriteFileAtomically(dir / FileName(part), std::string_view(settings), error);
  if (!saved) {
    if (saveError_.empty()) saveError_ = error;
    return false;
  }
  return true;
}

}  // namespace t4700::sim
