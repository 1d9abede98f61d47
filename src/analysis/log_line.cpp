#include "analysis/log_line.h"

#include <cmath>
#include <limits>

#include "analysis/day_traffic.h"
#include "text/real_number.h"

namespace {

// Whether the piece occurs in the list of names, as a substring ("PK" is in
// "PKT OUT ..."); the empty piece occurs nowhere.
bool occursIn(std::string_view piece, std::string_view names) {
  return !piece.empty() && names.find(piece) != std::string_view::npos;
}

// std::round (halves away from zero) without the library call, which
// showed in every transfer line (bench/run.sh, the case of 10 addresses).
// Below 2^52 the fraction x - trunc(x) is exact; from there on (and for
// infinities and NaN) x is its own rounding.
double roundHalfAwayFromZero(double x) {
  constexpr double TwoToThe52 = 4503599627370496.0;
  if (!(x < TwoToThe52 && x > -TwoToThe52)) return x;
  const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

// The word that starts first at or behind position from, or empty.
std::string_view wordFrom(std::string_view line, std::size_t from) {
  while (from < line.size() && line[from] == ' ') ++from;
  std::size_t end = from;
  while (end < line.size() && line[end] != ' ') ++end;
  return pieceOf(line, from, end - from);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' '; }
bool isTailDelimiter(char c) { return c == ' ' || c == '(' || c == ')'; }

// Moves *end back over the run of bytes the test holds for; returns how
// many there were.
template <typename Test>
std::size_t skipBack(std::string_view text, std::size_t* end, Test test) {
  const std::size_t start = *end;
  while (*end > 0 && test(text[*end - 1])) --*end;
  return start - *end;
}

// The texts a transfer is read from: from the tail binkd writes, or else
// by word positions.
struct TransferFields {
  std::string_view name;
  std::string_view sizeText;
  std::string_view rate;
  std::string_view address;
};

// The fields from the tail found at the line's end (in line.tail): the
// name may hold blanks and parentheses and the line may run past 255
// characters (binkd logs the full local path of a file it sends). The name
// starts at word 7 (the first byte behind markerEnd, the end of word 6 in
// line.head, that is not a blank), or where the tail does when word 7 lies
// before it. False when there is no word 7 or it does not stand before the
// tail: the fields are then the words'.
bool transferFieldsFromTail(const LogLine& line, std::size_t markerEnd, const TransferTail& tail,
                            TransferFields* fields) {
  std::size_t nameStart = markerEnd;
  while (nameStart < line.head.size() && line.head[nameStart] == ' ') ++nameStart;
  if (nameStart == line.head.size() || nameStart >= line.tailOffset + tail.open) return false;
  const std::size_t nameInTail = nameStart > line.tailOffset ? nameStart - line.tailOffset : 0;
  std::size_t nameEnd = tail.open;
  while (nameEnd > nameInTail && line.tail[nameEnd - 1] == ' ') --nameEnd;
  *fields = TransferFields{.name = pieceOf(line.tail, nameInTail, nameEnd - nameInTail),
                           .sizeText = tail.size,
                           .rate = tail.rate,
                           .address = tail.address};
  return true;
}

// The fields by word positions: the size word is "(1234,", its first and
// last character dropped.
TransferFields transferFieldsFromWords(const TransferWords& words) {
  const std::string_view sizeWord = words.sizeWord;
  return TransferFields{.name = words.name,
                        .sizeText = sizeWord.size() >= 3 ? sizeWord.substr(1, sizeWord.size() - 2) : std::string_view(),
                        .rate = words.rate,
                        .address = words.address};
}

// The facts of a transfer line of the kind from what its fields give.
LineFacts transferFactsOf(std::string_view head, LineKind kind, std::string_view address, std::int64_t size,
                          double rate, TrafficClass trafficClass) {
  FidoAddress parsedAddress;
  const bool parsed = parseAddressBeforeDomain(address, &parsedAddress);
  return LineFacts{.kind = kind,
                   .addressParsed = parsed,
                   .direction = kind == LineKind::Sent ? Direction::Sent : Direction::Received,
                   .trafficClass = trafficClass,
                   .isCall = false,
                   .outcome = CallOutcome::IncomingOk,
                   .address = parsedAddress,
                   .size = size,
                   .seconds = transferSecondsOf(size, rate),
                   .day = dayKeyOf(head)};
}

}  // namespace

LineKind lineKindOf(std::string_view line, std::size_t* markerEnd) {
  line = firstTextBytes(line);
  std::size_t start = 0;
  for (int word = 1;; ++word) {
    while (start < line.size() && line[start] == ' ') ++start;
    if (start == line.size()) return LineKind::Other;
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ') ++end;
    if (word == 6) {
      if (markerEnd != nullptr) *markerEnd = end;
      return kindOfMarker(pieceOf(line, start, end - start));
    }
    start = end;
  }
}

LogLine logLineOf(std::string_view line) {
  const std::size_t tailLength = line.size() < MaxTextLength ? line.size() : MaxTextLength;
  return LogLine{.head = firstTextBytes(line),
                 .tail = line.substr(line.size() - tailLength),
                 .tailOffset = line.size() - tailLength};
}

bool findTransferTail(std::string_view text, TransferTail* tail) {
  *tail = TransferTail{};
  std::size_t end = text.size();  // everything from end on is matched
  skipBack(text, &end, isBlank);
  if (end == 0 || text[end - 1] != ')') return false;
  --end;
  const std::size_t addressEnd = end;
  if (skipBack(text, &end, [](char c) { return !isTailDelimiter(c); }) == 0) return false;
  const std::string_view address = pieceOf(text, end, addressEnd - end);
  if (skipBack(text, &end, isBlank) == 0) return false;
  if (end < 4 || pieceOf(text, end - 4, 4) != "CPS,") return false;
  end -= 4;
  if (skipBack(text, &end, isBlank) == 0) return false;
  // RATE: digits, or digits, a point and digits.
  const std::size_t rateEnd = end;
  if (skipBack(text, &end, isDigit) == 0) return false;
  if (end > 0 && text[end - 1] == '.') {
    --end;
    if (skipBack(text, &end, isDigit) == 0) return false;
  }
  const std::string_view rate = pieceOf(text, end, rateEnd - end);
  if (skipBack(text, &end, isBlank) == 0) return false;
  if (end == 0 || text[end - 1] != ',') return false;
  --end;
  const std::size_t sizeEnd = end;
  const std::size_t digits = skipBack(text, &end, isDigit);
  if (digits == 0 || digits > 19) return false;
  if (end == 0 || text[end - 1] != '(') return false;
  tail->open = end - 1;
  tail->size = pieceOf(text, end, sizeEnd - end);
  tail->rate = rate;
  tail->address = address;
  return true;
}

TransferWords transferWordsOf(std::string_view line) {
  line = firstTextBytes(line);
  return TransferWords{.name = nthWordView(7, line, LogWordDelimiters),
                       .sizeWord = nthWordView(8, line, LogWordDelimiters),
                       .rate = nthWordView(9, line, TransferDelimiters),
                       .address = nthWordView(11, line, TransferDelimiters)};
}

CallWords callWordsOf(std::string_view line) {
  line = firstTextBytes(line);
  return CallWords{.direction = nthWordView(7, line, LogWordDelimiters),
                   .address = nthWordView(8, line, LogWordDelimiters),
                   .outcome = nthWordView(9, line, LogWordDelimiters)};
}

std::int64_t transferSizeOf(std::string_view text) {
  std::int64_t value = 0;
  if (!textToLongLong(text, &value)) value = 0;
  return value;
}

double transferRateOf(std::string_view text) {
  double value = 0;
  if (!textToReal(text, &value)) value = 0;
  return value;
}

std::int64_t transferSecondsOf(std::int64_t size, double rate) {
  if (!(rate > 0)) return 0;
  const double seconds = roundHalfAwayFromZero(static_cast<double>(size) / rate);
  constexpr double TwoToThe63 = 9223372036854775808.0;
  if (seconds >= TwoToThe63) return std::numeric_limits<std::int64_t>::max();
  if (seconds < -TwoToThe63) return std::numeric_limits<std::int64_t>::min();
  if (std::isnan(seconds)) return 0;
  return static_cast<std::int64_t>(seconds);
}

TrafficClass classifyTraffic(std::string_view name) {
  const Text extension = upperCase(fileExtension(firstTextBytes(name)));
  if (occursIn(extension, MailExtensions)) return TrafficClass::Mail;
  if (occursIn(std::string_view(extension).substr(0, 2), ArcmailDays)) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

// The facts are built whole, every field given: built empty and then
// filled in, they were cleared by a string store for every line
// (bench/run.sh, the case of 10 addresses).
LineFacts readAddressLine(std::string_view head, std::size_t markerEnd) {
  FidoAddress address;
  const bool parsed = parseAddressBeforeDomain(wordFrom(head, markerEnd), &address);
  return LineFacts{.kind = LineKind::Address,
                   .addressParsed = parsed,
                   .direction = Direction::Received,
                   .trafficClass = TrafficClass::Files,
                   .isCall = false,
                   .outcome = CallOutcome::IncomingOk,
                   .address = address,
                   .size = 0,
                   .seconds = 0,
                   .day = dayKeyOf(head)};
}

LineFacts readTransferLine(const LogLine& line, LineKind kind, std::size_t markerEnd) {
  TransferTail tail;
  TransferFields fields;
  if (!findTransferTail(line.tail, &tail) || !transferFieldsFromTail(line, markerEnd, tail, &fields)) {
    fields = transferFieldsFromWords(transferWordsOf(line.head));
  }
  return transferFactsOf(line.head, kind, fields.address, transferSizeOf(fields.sizeText), transferRateOf(fields.rate),
                         classifyTraffic(fields.name));
}

LineFacts callFactsOf(std::string_view head, LineKind kind, const CallWords& words) {
  std::string_view address = words.address;
  LineFacts facts;
  facts.kind = kind;
  facts.day = dayKeyOf(head);
  if (kind == LineKind::SessionDone) {
    const bool incoming = words.direction == "(from";
    if (!incoming && words.direction != "(to") return facts;
    if (words.outcome == "OK,") {
      facts.outcome = incoming ? CallOutcome::IncomingOk : CallOutcome::OutgoingOk;
    } else if (words.outcome == "failed,") {
      facts.outcome = incoming ? CallOutcome::IncomingFailed : CallOutcome::OutgoingFailed;
    } else {
      return facts;
    }
    if (address.ends_with(',')) address.remove_suffix(1);
  } else {
    if (words.direction != "to" || words.outcome != "failed:") return facts;
    facts.outcome = CallOutcome::OutgoingFailed;
  }
  facts.isCall = true;
  facts.addressParsed = parseAddressBeforeDomain(address, &facts.address);
  return facts;
}

LineFacts readCallLine(std::string_view head, LineKind kind) { return callFactsOf(head, kind, callWordsOf(head)); }

LineFacts readLogLine(const LogLine& line) {
  std::size_t markerEnd = 0;
  switch (lineKindOf(line.head, &markerEnd)) {
    case LineKind::Other:
      break;
    case LineKind::Address:
      return readAddressLine(line.head, markerEnd);
    case LineKind::Received:
      return readTransferLine(line, LineKind::Received, markerEnd);
    case LineKind::Sent:
      return readTransferLine(line, LineKind::Sent, markerEnd);
    case LineKind::SessionDone:
      return readCallLine(line.head, LineKind::SessionDone);
    case LineKind::Connection:
      return readCallLine(line.head, LineKind::Connection);
  }
  return LineFacts{};
}
