// DataLog read: the unit streams its log as 8-byte records in 0x80 blocks;
// every finished segment becomes one dated text file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/crc32.h"
#include "link/reply.h"
#include "ops/block_stream.h"
#include "ops/file_io.h"
#include "ops/op_support.h"
#include "ops/operations.h"
#include "platform/utf8_path.h"

namespace t4700 {
namespace {

using namespace ops_detail;

constexpr char kNoStamp[] = "000000_000000";

constexpr std::uint32_t kSecondsPerDay = 86400;
constexpr std::uint32_t kSecondsPerFourYears = 1461 * kSecondsPerDay;
constexpr std::uint32_t kSecondsPerLeapYear = 366 * kSecondsPerDay;
constexpr std::uint32_t kSecondsPerYear = 365 * kSecondsPerDay;

std::uint32_t MonthSeconds(int month, int year) {
  switch (month) {
    case 2:
      return (year % 4 == 0 ? 29 : 28) * kSecondsPerDay;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30 * kSecondsPerDay;
    default:
      return 31 * kSecondsPerDay;
  }
}

std::int16_t GetI16(const std::uint8_t* bytes) { return static_cast<std::int16_t>(ReadU16Le(bytes)); }

// One read in progress: the lines of the segment in hand and its stamp.
class LogSegments {
 public:
  LogSegments(Host& host, std::filesystem::path folder) : host_(host), folder_(std::move(folder)) {}

  // Handles one record; false when its file could not be written (*error set).
  bool Handle(const std::uint8_t* record, FileError* error) {
    const std::uint32_t first = ReadU32Le(record);
    const std::uint32_t second = ReadU32Le(record + 4);
    if (first == kDataLogSegmentStart) {
      Start(second);
    } else if (first == kDataLogSegmentEnd && second == kDataLogSegmentEnd) {
      return Save(error);
    } else {
      char line[48];
      std::snprintf(line, sizeof line, "%10d%10d%10d%10d", GetI16(record), GetI16(record + 2), GetI16(record + 4),
                    GetI16(record + 6));
      lines_.emplace_back(line);
    }
    return true;
  }

 private:
  void Start(std::uint32_t time) {
    lines_.clear();
    const LogTime t = DecodeLogTime(time);
    char text[64];
    std::snprintf(text, sizeof text, "%02d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    stamp_ = text;
    std::snprintf(text, sizeof text, "Date: %02d.%02d.20%02d %02d:%02d:%02d \r\n", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    lines_.emplace_back(text);
  }

  bool Save(FileError* error) {
    if (!folderShown_) {  // it may be the user's data folder rather than the program's
      host_.Log("Папка файлов DataLog: " + folder_.string());
      folderShown_ = true;
    }
    const std::string name = "log" + stamp_ + ".txt";
    host_.Log("Сохраняем файл: " + name);
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    const std::filesystem::path path = folder_ / name;
    std::string message;
    const bool written = WriteFileAtomically(path, text, message);
    lines_.clear();
    stamp_ = kNoStamp;
    if (!written) *error = FileError{platform::PathToUtf8(path), message};
    return written;
  }

  Host& host_;
  std::filesystem::path folder_;
  std::vector<std::string> lines_;
  std::string stamp_ = kNoStamp;
  bool folderShown_ = false;
};

}  // namespace

LogTime DecodeLogTime(std::uint32_t secondsSince2000) {
  const std::uint32_t cycles = secondsSince2000 / kSecondsPerFourYears;
  std::uint32_t rest = secondsSince2000 % kSecondsPerFourYears;
  int cycleYear = 0;
  if (rest >= kSecondsPerLeapYear) {
    rest -= kSecondsPerLeapYear;
    cycleYear = 1;
    while (cycleYear < 3 && rest >= kSecondsPerYear) {
      rest -= kSecondsPerYear;
      ++cycleYear;
    }
  }
  LogTime time;
  time.year = static_cast<int>(cycles * 4) + cycleYear;
  time.month = 1;
  while (time.month < 12 && rest >= MonthSeconds(time.month, time.year)) {
    rest -= MonthSeconds(time.month, time.year);
    ++time.month;
  }
  time.day = static_cast<int>(rest / kSecondsPerDay) + 1;
  const std::uint32_t daySeconds = rest % kSecondsPerDay;
  time.hour = static_cast<int>(daySeconds / 3600);
  time.minute = static_cast<int>(daySeconds % 3600 / 60);
  time.second = static_cast<int>(daySeconds % 60);
  return time;
}

OpResult ReadDataLog(Session& session, const std::string& folder) {
  OperationFrame frame(session);
  Host& host = session.host;
  host.TakeBreakRequest();  // a Break pressed before the read does not stop it
  LogSegments segments(host, platform::PathFromUtf8(folder));
  host.Log("Читаем DataLog...");

  const std::optional<StreamHeader> header = RequestStream(session, command::kReadDataLog, reply::kDataLogHeader);
  if (!header) return OpResult{kOpFailed, std::nullopt};
  SetTransferProgressRange(host, 1, header->length);
  std::uint32_t crc = kCrc32Start;
  FileError error;
  const auto take = [&](std::uint64_t, std::span<const std::uint8_t> data) {
    crc = Crc32Update(crc, data.data(), data.size());
    for (std::size_t offset = 0; offset < data.size(); offset += kDataLogRecordSize) {
      if (!segments.Handle(&data[offset], &error)) return false;
    }
    return true;
  };
  // A gap in the numbers would give the segment in hand a hole, or rows of
  // the next segment: the read ends and the segment is not written.
  const StreamRules rules{"DataLog", "Неверный ответ устройства!!!", kDataLogRecordSize, true, true};
  const StreamEnd end = ReceiveBlockStream(session, header->length, rules, take);
  if (end == StreamEnd::TakeFailed) return OpResult{kOpFailed, error};
  if (end == StreamEnd::Failed) return OpResult{kOpFailed, std::nullopt};
  host.Log("DataLog read OK");
  if (end == StreamEnd::Break) return OpResult{kOpFailed, std::nullopt};
  // The unit's checksum of its log is not known to be this one, so a
  // mismatch warns rather than fails the read; the files stay.
  if (header->length > 0 && ~crc != header->crc) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "ВНИМАНИЕ! CRC32 принятых данных DataLog (%08x) не совпадает с CRC32 заголовка (%08x): "
                  "журнал может быть поврежден.",
                  ~crc, header->crc);
    host.Log(line);
    return OpResult{kOpFailed, std::nullopt};
  }
  return OpResult{kOpOk, std::nullopt};
}

}  // namespace t4700
