#include "analysis/log_line.h"

#include <array>
#include <cmath>
#include <limits>

#include "analysis/transfer_tail.h"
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

// The fields of a transfer line: by word positions, or, where the line
// ends as binkd ends it, from that tail.
struct TransferFields {
  std::string_view name;
  std::string_view sizeText;
  std::string_view rate;
  std::string_view address;
  bool numbersRead = false;  // the two below hold what the texts say
  std::int64_t size = 0;
  double rateValue = 0;
};

// The word that starts first at or behind position from, or empty.
std::string_view wordFrom(std::string_view line, std::size_t from) {
  while (from < line.size() && line[from] == ' ') ++from;
  std::size_t end = from;
  while (end < line.size() && line[end] != ' ') ++end;
  return pieceOf(line, from, end - from);
}

// Read from the tail, a name may hold blanks and parentheses and the line
// may run past 255 characters: binkd logs the full local path of a file it
// sends. The name starts at word 7 (the first byte behind the marker that is
// not a blank), or where the tail does when word 7 lies before it. False
// when the line does not end as binkd ends it, or word 7 does not stand
// before the tail.
bool transferFieldsFromTail(const LogLine& line, std::size_t markerEnd, TransferFields* fields) {
  std::size_t nameStart = markerEnd;
  while (nameStart < line.head.size() && line.head[nameStart] == ' ') ++nameStart;
  TransferTail tail;
  if (nameStart == line.head.size() || !findTransferTail(line.tail, &tail)) return false;
  if (nameStart >= line.tailOffset + tail.open) return false;
  const std::size_t nameInTail = nameStart > line.tailOffset ? nameStart - line.tailOffset : 0;
  std::size_t nameEnd = tail.open;
  while (nameEnd > nameInTail && line.tail[nameEnd - 1] == ' ') --nameEnd;
  *fields = TransferFields{.name = std::string_view(line.tail.data() + nameInTail, nameEnd - nameInTail),
                           .sizeText = tail.size,
                           .rate = tail.rate,
                           .address = tail.address,
                           .numbersRead = tail.numbersRead,
                           .size = tail.sizeValue,
                           .rateValue = tail.rateValue};
  return true;
}

// markerEnd: where word 6 ends in line.head.
TransferFields transferFields(const LogLine& line, std::size_t markerEnd) {
  TransferFields fields;
  if (transferFieldsFromTail(line, markerEnd, &fields)) return fields;
  const TransferWords words = findTransferWords(line.head);
  // The size word is "(1234,": its first and last character are dropped.
  const std::string_view sizeWord = words.sizeWord;
  return TransferFields{
      .name = words.name,
      .sizeText = sizeWord.size() >= 3 ? sizeWord.substr(1, sizeWord.size() - 2) : std::string_view(),
      .rate = words.rate,
      .address = words.address,
      .numbersRead = false,
      .size = 0,
      .rateValue = 0};
}

// Up to 18 plain digits, what binkd writes for a size: they never
// overflow. False for any other text.
bool readBinkdSize(std::string_view text, std::int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *value = number;
  return true;
}

// Digits with or without a fractional part, at most 15 of them, what binkd
// writes for a rate, read as textToReal reads them: one exact integer
// divided by an exact power of ten. False for any other text.
bool readBinkdRate(std::string_view text, double* value) {
  if (text.empty() || text.size() > 16 || text.front() == '.' || text.back() == '.') return false;
  std::int64_t whole = 0;
  std::int64_t integerPart = 0;
  int digits = 0;
  int fractionDigits = -1;  // -1 until the point
  bool zeroFraction = true;
  for (const char c : text) {
    if (c == '.' && fractionDigits < 0) {
      fractionDigits = 0;
      integerPart = whole;
    } else if (c >= '0' && c <= '9') {
      whole = whole * 10 + (c - '0');
      ++digits;
      if (fractionDigits >= 0) {
        ++fractionDigits;
        zeroFraction = zeroFraction && c == '0';
      }
    } else {
      return false;
    }
  }
  if (digits > 15) return false;
  if (fractionDigits <= 0) {
    *value = static_cast<double>(whole);
  } else if (zeroFraction) {
    // binkd's "1346.00": the quotient is the whole part, exactly, with no
    // division to wait for.
    *value = static_cast<double>(integerPart);
  } else {
    *value = shortDecimalValue(whole, fractionDigits);
  }
  return true;
}

}  // namespace

std::int64_t transferSizeOf(std::string_view text) {
  std::int64_t value = 0;
  if (readBinkdSize(text, &value)) return value;
  if (!textToLongLong(text, &value)) value = 0;
  return value;
}

double transferRateOf(std::string_view text) {
  double value = 0;
  if (readBinkdRate(text, &value)) return value;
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

namespace {

// The keys (leadingBytes) of the names in a list of names of width
// characters, each behind one blank: what classOfExtensionKey compares.
template <std::size_t Count>
constexpr std::array<std::uint64_t, Count> keysOfNames(std::string_view names, std::size_t width) {
  std::array<std::uint64_t, Count> keys{};
  for (std::size_t i = 0; i < Count; ++i) keys[i] = leadingBytes(names.substr(i * (width + 1), width), width);
  return keys;
}
// How many names of width characters the list holds, when each stands
// behind one blank; 0 for a list not so written, which the asserts below
// refuse, so that a name added to it reaches the keys too.
constexpr std::size_t countOfNames(std::string_view names, std::size_t width) {
  if ((names.size() + 1) % (width + 1) != 0) return 0;
  for (std::size_t i = width; i < names.size(); i += width + 1) {
    if (names[i] != ' ') return 0;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % (width + 1) != width && names[i] == ' ') return 0;
  }
  return (names.size() + 1) / (width + 1);
}
constexpr std::size_t MailExtensionCount = countOfNames(MailExtensions, 3);
constexpr std::size_t ArcmailDayCount = countOfNames(ArcmailDays, 2);
static_assert(MailExtensionCount > 0, "MailExtensions: three-letter names, one blank between");
static_assert(ArcmailDayCount > 0, "ArcmailDays: two-letter names, one blank between");
constexpr std::array<std::uint64_t, MailExtensionCount> MailExtensionKeys =
    keysOfNames<MailExtensionCount>(MailExtensions, 3);
constexpr std::array<std::uint64_t, ArcmailDayCount> ArcmailDayKeys = keysOfNames<ArcmailDayCount>(ArcmailDays, 2);

// The class of a three-letter extension without blanks, as one number of
// its upper-case bytes: such an extension is in a list exactly when it is
// one of the list's names, so each is told by one comparison.
TrafficClass classOfExtensionKey(std::uint64_t key) {
  for (const std::uint64_t mail : MailExtensionKeys) {
    if (key == mail) return TrafficClass::Mail;
  }
  const std::uint64_t day = key & 0xFFFF;
  for (const std::uint64_t arcmail : ArcmailDayKeys) {
    if (day == arcmail) return TrafficClass::Arcmail;
  }
  return TrafficClass::Files;
}

std::uint64_t upperCaseByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? byte - 32u : byte;
}

bool plainExtensionByte(char c) { return c != '.' && c != ' ' && c != '\\' && c != '/'; }

}  // namespace

TrafficClass classifyTraffic(std::string_view name) {
  // upperCase(fileExtension(name)), built in place: this runs for every
  // transfer line.
  name = firstTextBytes(name);
  // The usual name: a dot and three plain characters at its end. The key
  // is built in a register: bytes stored one by one and read back as one
  // number would wait for the stores.
  const std::size_t size = name.size();
  if (size >= 4 && name[size - 4] == '.' && plainExtensionByte(name[size - 3]) &&
      plainExtensionByte(name[size - 2]) && plainExtensionByte(name[size - 1])) {
    return classOfExtensionKey(upperCaseByte(name[size - 3]) | upperCaseByte(name[size - 2]) << 8 |
                               upperCaseByte(name[size - 1]) << 16);
  }
  std::uint16_t dotPos = 0;
  char upper[3];
  std::size_t length = 0;
  if (hasExtension(name, &dotPos)) {
    for (std::size_t i = dotPos; i < name.size() && length < 3; ++i) {
      const char c = name[i];
      upper[length++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
  }
  const std::string_view extension(upper, length);
  if (length == 3 && upper[0] != ' ' && upper[1] != ' ' && upper[2] != ' ') {
    return classOfExtensionKey(leadingBytes(extension, 3));
  }
  if (occursIn(extension, MailExtensions)) return TrafficClass::Mail;
  if (occursIn(extension.substr(0, 2), ArcmailDays)) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

LogLine logLineOf(std::string_view line) {
  const std::size_t tailLength = line.size() < MaxTextLength ? line.size() : MaxTextLength;
  return LogLine{.head = firstTextBytes(line),
                 .tail = line.substr(line.size() - tailLength),
                 .tailOffset = line.size() - tailLength};
}

// "addr:" and its word 7, the address.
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
  const TransferFields fields = transferFields(line, markerEnd);
  const std::int64_t size = fields.numbersRead ? fields.size : transferSizeOf(fields.sizeText);
  const double rate = fields.numbersRead ? fields.rateValue : transferRateOf(fields.rate);
  FidoAddress address;
  const bool parsed = parseAddressBeforeDomain(fields.address, &address);
  return LineFacts{.kind = kind,
                   .addressParsed = parsed,
                   .direction = kind == LineKind::Sent ? Direction::Sent : Direction::Received,
                   .trafficClass = classifyTraffic(fields.name),
                   .isCall = false,
                   .outcome = CallOutcome::IncomingOk,
                   .address = address,
                   .size = size,
                   .seconds = transferSecondsOf(size, rate),
                   .day = dayKeyOf(line.head)};
}

// binkd's "done (from 2:5020/100@fidonet, OK, S/R: ..." and "done (to ...",
// and "connection to 2:5020/100@fidonet failed: ...". Any other wording
// is no call.
LineFacts readCallLine(std::string_view head, LineKind kind) {
  const CallWords words = findCallWords(head);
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

LineFacts readLogLine(const LogLine& line) {
  std::size_t markerEnd = 0;
  const LineKind kind = lineKindOf(line.head, &markerEnd);
  return readLogLineOfKind(line, kind, markerEnd);
}

