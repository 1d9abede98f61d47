#include "analysis/log_scanner.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/address.h"
#include "analysis/line_search.h"
#include "analysis/node_list.h"
#include "platform/platform.h"
#include "run/config.h"
#include "run/console.h"

TrafficTotals trafficTotals;
Text periodStart;
Text periodEnd;

namespace {

enum class Direction { Received, Sent };

bool isLeadingBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal power of the leading significant digit of a syntactically valid
// real (used only to tell overflow from underflow): digits is the mantissa
// without sign, exponent the value of its exponent part.
std::int64_t decimalMagnitude(std::string_view digits, std::int64_t exponent) {
  std::int64_t integerDigits = 0;
  bool inFraction = false;
  std::int64_t index = 0;  // among the digits, the point skipped
  std::int64_t firstNonZero = -1;
  for (char c : digits) {
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (!isDigit(c)) break;
    if (!inFraction) ++integerDigits;
    if (c != '0' && firstNonZero < 0) firstNonZero = index;
    ++index;
  }
  if (firstNonZero < 0) return std::numeric_limits<std::int64_t>::min();
  return integerDigits - 1 - firstNonZero + exponent;
}

std::string_view textBytes(std::string_view line) {
  return line.size() > MaxTextLength ? line.substr(0, MaxTextLength) : line;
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

// A piece of 1 to 3 bytes as one number (its length in the top byte).
std::uint32_t packed(std::string_view piece) {
  std::uint32_t value = static_cast<std::uint32_t>(piece.size()) << 24;
  for (std::size_t k = 0; k < piece.size(); ++k) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(piece[k])) << (8 * k);
  }
  return value;
}

// Every window of 1 to 3 bytes of a short constant text, packed, so that
// "occurs anywhere in the text" is a few number comparisons (this runs for
// every transfer line).
struct TextWindows {
  std::uint32_t keys[3 * 24] = {};
  std::size_t count = 0;
  explicit TextWindows(std::string_view text) {
    for (std::size_t length = 1; length <= 3; ++length) {
      for (std::size_t at = 0; at + length <= text.size() && count < std::size(keys); ++at) {
        keys[count++] = packed(text.substr(at, length));
      }
    }
    std::sort(keys, keys + count);
  }
  bool contain(std::string_view piece) const {
    if (piece.empty() || piece.size() > 3) return false;
    return std::binary_search(keys, keys + count, packed(piece));
  }
};

void analyseAddressLine(std::string_view line) {
  const std::string_view word = withoutDomain(findAddressWord(line));
  FidoAddress address;
  if (!parseAddress(word, &address)) return;
  NodeStats stats;
  stats.zone = address.zone;
  stats.net = address.net;
  stats.node = address.node;
  stats.point = address.point;
  stats.sessions = 1;
  mergeNode(stats);
}

void countTransfer(TrafficClass trafficClass, Direction direction, std::int64_t size) {
  std::int64_t* count = nullptr;
  std::int64_t* bytes = nullptr;
  TrafficTotals& t = trafficTotals;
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

void analyseTransferLine(const TransferWords& words, Direction direction) {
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
    mergeNode(stats);
  }
  // The totals count the file even when its address does not parse.
  countTransfer(classifyTraffic(words.name), direction, size);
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

bool textToReal(std::string_view text, double* value) {
  *value = 0;
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && isLeadingBlank(text[i])) ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissaStart = i;
  // Digits are counted and, while there are at most 15, gathered for the
  // usual case below.
  std::size_t digits = 0;
  int fractionDigits = 0;
  std::int64_t whole = 0;
  while (i < size && isDigit(text[i])) {
    if (++digits <= 15) whole = whole * 10 + (text[i] - '0');
    ++i;
  }
  if (i < size && text[i] == '.') {
    ++i;
    while (i < size && isDigit(text[i])) {
      if (++digits <= 15) {
        whole = whole * 10 + (text[i] - '0');
        ++fractionDigits;
      }
      ++i;
    }
  }
  if (digits == 0) return false;
  const std::size_t mantissaEnd = i;
  std::int64_t exponent = 0;
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i >= size || !isDigit(text[i])) return false;
    while (i < size && isDigit(text[i])) {
      // Held far beyond any double's range, never overflowing.
      if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != size) return false;

  double magnitude = 0;
  if (mantissaEnd == size && digits <= 15) {
    // The usual rate, such as 1346.00: at most 15 digits make an integer
    // below 2^53 and at most 15 fraction digits a power of ten that a double
    // holds exactly, so one division gives the correctly rounded value.
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    magnitude = static_cast<double>(whole) / PowersOfTen[fractionDigits];
    *value = negative ? -magnitude : magnitude;
    return true;
  }
  const char* const first = text.data() + mantissaStart;
  const char* const last = text.data() + size;
  const std::from_chars_result result =
      std::from_chars(first, last, magnitude, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view mantissa(first, mantissaEnd - mantissaStart);
    magnitude = decimalMagnitude(mantissa, exponent) >= 0 ? std::numeric_limits<double>::infinity()
                                                          : 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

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

void clearTrafficTotals() {
  trafficTotals = TrafficTotals{};
  periodStart.clear();
  periodEnd.clear();
}

TrafficClass classifyTraffic(std::string_view name) {
  // upperCase(fileExtension(name)), built in place: this runs for every
  // transfer line.
  name = textBytes(name);
  std::uint16_t dotPos = 0;
  char upper[3];
  std::size_t length = 0;
  if (hasExtension(name, &dotPos)) {
    for (char c : name.substr(dotPos, 3)) upper[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  const std::string_view extension(upper, length);
  static const TextWindows mailWindows(MailExtensions);
  static const TextWindows dayWindows(ArcmailDays);
  if (mailWindows.contain(extension)) return TrafficClass::Mail;
  if (dayWindows.contain(extension.substr(0, 2))) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

void analyseLogLine(std::string_view line) {
  line = textBytes(line);
  // Most lines hold no marker; they cost one search for colons.
  const unsigned markers = findMarkers(line);
  if (markers == 0) return;
  if (markers & AddressMarker) analyseAddressLine(line);
  if (markers & (ReceivedMarker | SentMarker)) {
    const TransferWords words = findTransferWords(line);
    if (markers & ReceivedMarker) analyseTransferLine(words, Direction::Received);
    if (markers & SentMarker) analyseTransferLine(words, Direction::Sent);
  }
}

void scanLog() {
  const Text shownName = upperCase(reportSettings.logFile);
  consoleWrite("Analysing log: ");
  consoleWrite(shownName);
  consoleEndLine();

  TextFile file;
  int osError = 0;
  if (!openTextFile(reportSettings.logFile, LogReadSize, &file, &osError)) {
    fatalExit("File " + shownName + " not found.", ExitLogNotFound);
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
    analyseLogLine(line);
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

  periodStart.assign(stamps.first, stamps.firstLength);
  periodEnd.assign(stamps.last, stamps.lastLength);
  consoleGotoColumn(ProgressColumn);
  consoleWrite(longLongToText(lineCount));
  consoleWrite(" total lines");
  consoleEndLine();
}
