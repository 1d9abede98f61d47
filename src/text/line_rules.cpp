/*
 * Reads lines from a text that arrives a buffer at a time. nextLine drops a LF still owed to the
 * previous buffer's CR, looks for the next break, and either gives the line or stores the rest in
 * the LineCarry and asks for more bytes. A line lying in one buffer is given as views into that
 * buffer, while one begun earlier is put together in the carry. The same carry must go with every
 * buffer of a text, in order, and unfinishedLine comes after the last. wholeLinesEnd and
 * nextLineStart find places to part the bytes without a carry.
 */
#include "text/line_rules.h"

#include <cstring>

namespace {

// Keeps what still fits of a piece of the line in the carry's head, and
// the line's last 255 bytes so far in its tail.
void carryPiece(LineCarry* carry, const char* piece, std::size_t size) {
  if (size == 0) return;  // an empty piece may come with no bytes at all
  // headLength never passes MaxTextLength, so this cannot wrap; once the head is full, room is 0
  // and nothing more is copied.
  const std::size_t room = MaxTextLength - carry->headLength;
  const std::size_t taken = size < room ? size : room;
  std::memcpy(carry->head + carry->headLength, piece, taken);
  carry->headLength += taken;
  if (size >= MaxTextLength) {
    std::memcpy(carry->tail, piece + size - MaxTextLength, MaxTextLength);
    carry->tailLength = MaxTextLength;
  } else {
    // The old tail bytes that still fit before the piece. With 200 held and 100 new, 155 are kept:
    // the oldest 45 go and the tail is 255 long. The ranges may overlap, hence memmove.
    const std::size_t kept = carry->tailLength < MaxTextLength - size ? carry->tailLength : MaxTextLength - size;
    std::memmove(carry->tail, carry->tail + carry->tailLength - kept, kept);
    std::memcpy(carry->tail + kept, piece, size);
    carry->tailLength = kept + size;
  }
  carry->length += size;
}

// The carried line with its last piece, bytes[from, to), and the carry
// emptied for the next line.
TextLine carriedLine(std::string_view bytes, std::size_t from, std::size_t to, LineCarry* carry) {
  const std::size_t size = to - from;
  TextLine line;
  // No copy is needed here. Of a 300-byte line the head is bytes 0 to 254 and the tail 45 to 299,
  // overlapping in the middle.
  if (!carry->open) {
    const std::size_t kept = size < MaxTextLength ? size : MaxTextLength;
    line = TextLine{.head = bytes.substr(from, kept), .tail = bytes.substr(to - kept, kept), .length = size};
  } else {
    carryPiece(carry, bytes.data() + from, size);
    line = TextLine{.head = std::string_view(carry->head, carry->headLength),
                    .tail = size >= MaxTextLength ? bytes.substr(to - MaxTextLength, MaxTextLength)
                                                  : std::string_view(carry->tail, carry->tailLength),
                    .length = carry->length};
  }
  // Only the lengths are reset; the bytes stay in the arrays, so the views just made hold until
  // the carry is written again.
  carry->open = false;
  carry->headLength = 0;
  carry->tailLength = 0;
  carry->length = 0;
  return line;
}

}  // namespace

std::size_t lineBreakAt(std::string_view bytes, std::size_t from) {
  std::size_t at = from;
  while (at < bytes.size() && !endsLine(bytes[at])) ++at;
  return at;
}

std::size_t textEndIn(std::string_view bytes) {
  const std::size_t at = bytes.find(EndOfText);
  return at == std::string_view::npos ? bytes.size() : at;
}

std::size_t wholeLinesEnd(std::string_view bytes) { return wholeLinesEnd(bytes, textEndIn(bytes)); }

std::size_t wholeLinesEnd(std::string_view bytes, std::size_t textEnd) {
  // Below the first Ctrl-Z every line break is a CR or a LF; the last one
  // ends a whole line unless it is a CR at the very end.
  for (std::size_t at = textEnd; at > 0; --at) {
    const char c = bytes[at - 1];
    if (c != LineFeed && c != CarriageReturn) continue;
    // In "ab\r\ncd\r" the last CR is passed over and the result is 4, behind the first LF.
    if (c == CarriageReturn && at == bytes.size()) continue;
    return at;
  }
  return 0;
}

std::size_t nextLineStart(std::string_view bytes, std::size_t from, bool* undecided) {
  *undecided = false;
  for (std::size_t at = from; at < bytes.size(); ++at) {
    if (bytes[at] == LineFeed) return at + 1;
    if (bytes[at] != CarriageReturn) continue;
    if (at + 1 == bytes.size()) {
      *undecided = true;
      return bytes.size();
    }
    // Before a LF the loop goes on, and its next turn returns behind that LF: "a\r\nb" from 0
    // gives 3.
    if (bytes[at + 1] != LineFeed) return at + 1;
  }
  return bytes.size();
}

void skipCarriedLineFeed(std::string_view bytes, std::size_t* at, LineCarry* carry) {
  // An empty buffer leaves the flag set, since the LF may still come first in the next one.
  if (!carry->skipLineFeed || *at >= bytes.size()) return;
  carry->skipLineFeed = false;
  if (bytes[*at] == LineFeed) ++*at;
}

LineStep nextLine(std::string_view bytes, std::size_t* at, LineCarry* carry, TextLine* line) {
  if (carry->ended) return LineStep::TextEnded;
  skipCarriedLineFeed(bytes, at, carry);
  const std::size_t from = *at;
  if (from >= bytes.size()) return LineStep::NeedBytes;
  const std::size_t stop = lineBreakAt(bytes, from);
  if (stop == bytes.size()) {
    carryPiece(carry, bytes.data() + from, stop - from);
    carry->open = true;
    *at = stop;
    return LineStep::NeedBytes;
  }
  const char terminator = bytes[stop];
  if (terminator == EndOfText) {
    carry->ended = true;
    *at = bytes.size();
    // A Ctrl-Z directly behind a line end adds no empty line, but a line open from an earlier
    // buffer is still given.
    if (!carry->open && stop == from) return LineStep::TextEnded;
    *line = carriedLine(bytes, from, stop, carry);
    return LineStep::Line;
  }
  *line = carriedLine(bytes, from, stop, carry);
  std::size_t next = stop + 1;
  if (terminator == CarriageReturn) {
    if (next == bytes.size()) {
      carry->skipLineFeed = true;
    } else if (bytes[next] == LineFeed) {
      ++next;
    }
  }
  *at = next;
  return LineStep::Line;
}

bool unfinishedLine(LineCarry* carry, TextLine* line) {
  // An open line makes carriedLine read from the carry; the empty last piece adds nothing to it.
  if (!carry->open || carry->ended) return false;
  *line = carriedLine(std::string_view(), 0, 0, carry);
  return true;
}
