#include "text/utf8.h"

namespace {

// What a lead byte asks of the bytes behind it (RFC 3629, section 4): how
// many follow, and the range of the first one, narrowed where the
// shortest form or the end of Unicode demands. False for a byte that
// starts no character (0x80..0xC1, 0xF5..0xFF).
struct LeadRule {
  unsigned following;
  unsigned char low, high;
};
bool leadRule(unsigned char byte, LeadRule* rule) {
  if (byte < 0xC2) return false;  // continuation bytes; C0 C1 start only overlong forms
  if (byte < 0xE0)
    *rule = {1, 0x80, 0xBF};
  else if (byte == 0xE0)
    *rule = {2, 0xA0, 0xBF};  // below: overlong
  else if (byte == 0xED)
    *rule = {2, 0x80, 0x9F};  // above: surrogates
  else if (byte < 0xF0)
    *rule = {2, 0x80, 0xBF};
  else if (byte == 0xF0)
    *rule = {3, 0x90, 0xBF};  // below: overlong
  else if (byte < 0xF4)
    *rule = {3, 0x80, 0xBF};
  else if (byte == 0xF4)
    *rule = {3, 0x80, 0x8F};  // above: beyond U+10FFFF
  else
    return false;
  return true;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

namespace {

// Moves the check's place onto the byte.
void stepPlace(Utf8Check* c, unsigned char byte) {
  if (byte == '\n' && c->afterCr) {
    c->afterCr = false;  // the LF of a CR LF: still that line's end
    return;
  }
  if (c->atLineStart) {
    ++c->here.line;
    c->here.column = 0;
    c->atLineStart = false;
  }
  ++c->here.column;
  c->here.byte = byte;
  c->afterCr = byte == '\r';
  c->atLineStart = byte == '\r' || byte == '\n';
}

void breakRules(Utf8Check* c, const Utf8Place& where) {
  if (c->valid) c->firstBreak = where;
  c->valid = false;
}

}  // namespace

void checkUtf8(Utf8Check* check, std::string_view bytes) {
  Utf8Check c = *check;
  for (const char raw : bytes) {
    const auto byte = static_cast<unsigned char>(raw);
    stepPlace(&c, byte);
    if (byte >= 0x80 && !c.beyondAscii) c.firstHigh = c.here;
    if (byte >= 0x80) c.beyondAscii = true;
    if (c.pending > 0) {
      if (byte < c.low || byte > c.high) {
        // The byte that breaks the text is the lead whose character this
        // one cuts short: in "\xE2 x" (CP866's letter and a blank) it is
        // the E2, not the blank.
        breakRules(&c, c.lastLead);
        c.characterValid = false;
      }
      --c.pending;
      if (c.pending == 0 && c.characterValid) c.multiByte = true;
      c.low = 0x80;
      c.high = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    LeadRule rule{};
    if (!leadRule(byte, &rule)) {
      breakRules(&c, c.here);
      continue;
    }
    c.pending = rule.following;
    c.low = rule.low;
    c.high = rule.high;
    c.characterValid = true;
    c.lastLead = c.here;
  }
  *check = c;
}

bool utf8Complete(const Utf8Check& check) { return check.valid && check.pending == 0; }

bool decodeUtf8(std::string_view text, std::size_t* at, char32_t* character) {
  const auto byte = static_cast<unsigned char>(text[*at]);
  LeadRule rule{};
  if (byte < 0x80 || !leadRule(byte, &rule) || text.size() - *at <= rule.following) {
    *character = byte;
    ++*at;
    return byte < 0x80;
  }
  char32_t value = byte & (0x3F >> rule.following);
  for (unsigned k = 1; k <= rule.following; ++k) {
    const auto next = static_cast<unsigned char>(text[*at + k]);
    const unsigned char low = k == 1 ? rule.low : 0x80;
    const unsigned char high = k == 1 ? rule.high : 0xBF;
    if (next < low || next > high) {
      *character = byte;
      ++*at;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  *character = value;
  *at += 1 + rule.following;
  return true;
}

void appendUtf8(std::string* text, char32_t c) {
  if (c < 0x80) {
    text->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (c >> 6)));
    text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | (c >> 12)));
    text->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | (c >> 18)));
    text->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view utf8CharacterAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  char32_t ignored = 0;
  (void)decodeUtf8(text, &end, &ignored);
  return text.substr(at, end - at);
}

std::size_t utf8Length(std::string_view text) {
  std::size_t count = 0;
  char32_t ignored = 0;
  for (std::size_t at = 0; at < text.size(); ++count) (void)decodeUtf8(text, &at, &ignored);
  return count;
}

std::string_view utf8FirstCharacters(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  char32_t ignored = 0;
  for (std::size_t count = 0; count < n && at < text.size(); ++count) (void)decodeUtf8(text, &at, &ignored);
  return text.substr(0, at);
}

std::string_view utf8Characters(std::string_view text, std::size_t first, std::size_t last) {
  if (first == 0 || last < first) return {};
  const std::size_t start = utf8FirstCharacters(text, first - 1).size();
  return utf8FirstCharacters(text.substr(start), last - first + 1);
}

std::string_view utf8FirstBytes(std::string_view text, std::size_t maxBytes) {
  std::size_t at = 0;
  char32_t ignored = 0;
  while (at < text.size()) {
    std::size_t next = at;
    (void)decodeUtf8(text, &next, &ignored);
    if (next > maxBytes) break;
    at = next;
  }
  return text.substr(0, at);
}

std::string_view withoutCutUtf8End(std::string_view text) {
  // A character is at most four bytes: its lead byte lies within the last
  // four, and it is cut short when fewer bytes follow it than it needs.
  const std::size_t look = text.size() < 4 ? text.size() : 4;
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if (isContinuation(byte)) continue;
    LeadRule rule{};
    if (leadRule(byte, &rule) && rule.following >= back) return text.substr(0, text.size() - back);
    break;
  }
  return text;
}

namespace {

bool invisible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

void appendHex(std::string* text, std::uint32_t value, int digits) {
  static constexpr char Digits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text->push_back(Digits[(value >> shift) & 0xF]);
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t c = 0;
    const bool decoded = decodeUtf8(text, &at, &c);
    if (!decoded || c < 0x20 || c == 0x7F) {
      shown += "\\x";
      appendHex(&shown, static_cast<unsigned char>(text[start]), 2);
    } else if (invisible(c)) {
      shown += "\\u{";
      appendHex(&shown, c, 4);
      shown += "}";
    } else {
      shown.append(text.substr(start, at - start));
    }
  }
  return shown;
}
