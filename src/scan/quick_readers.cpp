#include "scan/quick_readers.h"

#include <array>

#include "text/real_number.h"
#include "text/text.h"

namespace {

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

std::int64_t quickSizeOf(std::string_view text) {
  std::int64_t value = 0;
  return readBinkdSize(text, &value) ? value : transferSizeOf(text);
}

double quickRateOf(std::string_view text) {
  double value = 0;
  return readBinkdRate(text, &value) ? value : transferRateOf(text);
}

TrafficClass quickClassOf(std::string_view name) {
  name = firstTextBytes(name);
  // The usual name: a dot and three plain characters at its end. The key
  // is built in a register: bytes stored one by one and read back as one
  // number would wait for the stores.
  const std::size_t size = name.size();
  if (size >= 4 && name[size - 4] == '.' && plainExtensionByte(name[size - 3]) && plainExtensionByte(name[size - 2]) &&
      plainExtensionByte(name[size - 1])) {
    return classOfExtensionKey(upperCaseByte(name[size - 3]) | upperCaseByte(name[size - 2]) << 8 |
                               upperCaseByte(name[size - 1]) << 16);
  }
  return classifyTraffic(name);
}
