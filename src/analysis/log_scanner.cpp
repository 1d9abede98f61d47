#include "analysis/log_scanner.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/address.h"
#include "analysis/line_search.h"
#include "console/console.h"
#include "platform/platform.h"
#include "text/real_number.h"

namespace {

enum class Direction { Received, Sent };

// Whether the piece occurs in the list of names, as a substring ("PK" is in
// "PKT OUT ..."); the empty piece occurs nowhere.
bool occursIn(std::string_view piece, std::string_view names) {
  return !piece.empty() && names.find(piece) != std::string_view::npos;
}

// nthWordView(1, address, DomainDelimiters) when the address holds an at
// sign (the text before the first at sign that follows the leading ones),
// else the address as it is.
std::string_view withoutDomain(std::string_view address) {
  std::size_t start = 0;
  while (start < address.size() && address[start] == '@') ++start;
  if (start > 0) address.remove_prefix(start);
  for (std::size_t at = 0; at < address.size(); ++at) {
    if (address[at] == '@') return address.substr(0, at);
  }
  return address;
}

void analyseAddressLine(std::string_view line, NodeList* nodes) {
  const std::string_view word = withoutDomain(findAddressWord(line));
  FidoAddress address;
  if (!parseAddress(word, &address)) return;
  NodeStats stats;
  stats.zone = address.zone;
  stats.net = address.net;
  stats.node = address.node;
  stats.point = address.point;
  stats.sessions = 1;
  mergeNode(nodes, stats);
}

void countTransfer(TrafficClass trafficClass, Direction direction, std::int64_t size,
                   TrafficTotals* totals) {
  std::int64_t* count = nullptr;
  std::int64_t* bytes = nullptr;
  TrafficTotals& t = *totals;
  const bool sent = direction == Direction::Sent;
  switch (trafficClass) {
    case TrafficClass::Mail:
      count = sent ? &t.mailSentCount : &t.mailReceivedCount;
      bytes = sent ? &t.mailSentBytes : &t.mailReceivedBytes;
      break;
    case TrafficClass::Arcmail:
      count = sent ? &t.arcmailSentCount : &t.arcmailReceivedCount;
      bytes = sent ? &t.arcmailSentBytes : &t.arcmailReceivedBytes;
      break;
    case TrafficClass::Files:
      count = sent ? &t.filesSentCount : &t.filesReceivedCount;
      bytes = sent ? &t.filesSentBytes : &t.filesReceivedBytes;
      break;
  }
  *count = saturatingAdd(*count, 1);
  *bytes = saturatingAdd(*bytes, size);
}

void analyseTransferLine(const TransferWords& words, Direction direction,
                         LogStatistics* statistics) {
  // The size word is "(1234,": its first and last character are dropped.
  const std::string_view sizeWord = words.sizeWord;
  const std::string_view sizeText =
      sizeWord.size() >= 3 ? sizeWord.substr(1, sizeWord.size() - 2) : std::string_view();
  std::int64_t size = 0;
  if (!textToLongLong(sizeText, &size)) size = 0;
  double rate = 0;
  if (!textToReal(words.rate, &rate)) rate = 0;

  NodeStats stats;
  if (direction == Direction::Received) {
    stats.bytesReceived = size;
  } else {
    stats.bytesSent = size;
  }
  stats.transferSeconds = transferSecondsOf(size, rate);
  FidoAddress address;
  if (parseAddress(withoutDomain(words.address), &address)) {
    stats.zone = address.zone;
    stats.net = address.net;
    stats.node = address.node;
    stats.point = address.point;
    mergeNode(&statistics->nodes, stats);
  }
  // The totals count the file even when its address does not parse.
  countTransfer(classifyTraffic(words.name), direction, size, &statistics->totals);
}

// The stamp (characters 3 to 17) of the first and of the latest line whose
// stamp is not blank, kept in place: copying 15 bytes per line is cheaper
// than building a text for every line of a gigabyte log.
struct StampKeeper {
  static constexpr std::size_t Length = 15;
  char first[Length] = {};
  std::size_t firstLength = 0;
  char last[Length] = {};
  std::size_t lastLength = 0;
  bool seen = false;

  void note(std::string_view line) {
    if (line.size() < 3) return;
    const char* const stamp = line.data() + 2;
    const std::size_t length = line.size() - 2 < Length ? line.size() - 2 : Length;
    if (static_cast<unsigned char>(stamp[0]) <= ' ' && isBlank(stamp, length)) return;
    if (length == Length) {
      std::memcpy(last, stamp, Length);
    } else {
      std::memcpy(last, stamp, length);
    }
    lastLength = length;
    if (!seen) {
      seen = true;
      std::memcpy(first, stamp, length);
      firstLength = length;
    }
  }
  static bool isBlank(const char* stamp, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(stamp[i]) > ' ') return false;
    }
    return true;
  }
};

}  // namespace

std::int64_t transferSecondsOf(std::int64_t size, double rate) {
  if (!(rate > 0)) return 0;
  // round() takes halves away from zero.
  const double seconds = std::round(static_cast<double>(size) / rate);
  constexpr double TwoToThe63 = 9223372036854775808.0;
  if (seconds >= TwoToThe63) return std::numeric_limits<std::int64_t>::max();
  if (seconds < -TwoToThe63) return std::numeric_limits<std::int64_t>::min();
  if (std::isnan(seconds)) return 0;
  return static_cast<std::int64_t>(seconds);
}

TrafficClass classifyTraffic(std::string_view name) {
  // upperCase(fileExtension(name)), built in place: this runs for every
  // transfer line.
  name = firstTextBytes(name);
  std::uint16_t dotPos = 0;
  char upper[3];
  std::size_t length = 0;
  if (hasExtension(name, &dotPos)) {
    for (char c : name.substr(dotPos, 3)) upper[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  const std::string_view extension(upper, length);
  if (occursIn(extension, MailExtensions)) return TrafficClass::Mail;
  if (occursIn(extension.substr(0, 2), ArcmailDays)) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

void analyseLogLine(std::string_view line, LogStatistics* statistics) {
  line = firstTextBytes(line);
  // Most lines hold no marker; they cost one search for colons.
  const unsigned markers = findMarkers(line);
  if (markers == 0) return;
  if (markers & AddressMarker) analyseAddressLine(line, &statistics->nodes);
  if (markers & (ReceivedMarker | SentMarker)) {
    const TransferWords words = findTransferWords(line);
    if (markers & ReceivedMarker) analyseTransferLine(words, Direction::Received, statistics);
    if (markers & SentMarker) analyseTransferLine(words, Direction::Sent, statistics);
  }
}

LogStatistics scanLog(std::string_view logFile) {
  LogStatistics statistics;
  statistics.nodes.hashSeed = std::uint64_t{randomBelow(0xFFFFFFFFu)} << 32 | randomBelow(0xFFFFFFFFu);
  consoleWrite("Analysing log: ");
  consoleWrite(logFile);
  consoleEndLine();

  TextFile file;
  int osError = 0;
  if (!openTextFile(logFile, PlatformLogBufferSize, &file, &osError)) {
    fatalExit(unopenedFileMessage(logFile, osError), ExitLogNotFound);
  }
  consoleGotoColumn(1);
  consoleWrite(" Process line: ");
  consoleFlush();

  // Column 16 cannot be reached on anything but a terminal: there only the
  // final count is shown.
  const bool showProgress = consoleIsTerminal();
  StampKeeper stamps;
  std::string_view line;
  readTextLine(&file, &line);
  // 64-bit: no log can hold 2^63 lines, so the count never overflows.
  std::int64_t lineCount = 1;
  int linesToProgress = ProgressStep - 1;
  for (;;) {
    analyseLogLine(line, &statistics);
    stamps.note(line);
    if (textFileAtEnd(&file)) break;
    readTextLine(&file, &line);
    ++lineCount;
    if (--linesToProgress == 0) {
      linesToProgress = ProgressStep;
      if (showProgress) {
        consoleGotoColumn(ProgressColumn);
        consoleWrite(longLongToText(lineCount));
        consoleFlush();
      }
      if (PlatformPausesOnProgress) pauseOneMillisecond();
    }
  }
  closeTextFile(&file);

  statistics.periodStart.assign(stamps.first, stamps.firstLength);
  statistics.periodEnd.assign(stamps.last, stamps.lastLength);
  consoleGotoColumn(ProgressColumn);
  consoleWrite(longLongToText(lineCount));
  consoleWrite(" total lines");
  consoleEndLine();
  return statistics;
}
