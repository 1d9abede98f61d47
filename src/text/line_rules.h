// What a line of a text file is, written once: a line ends at a CR, a LF
// directly behind it belongs to it, a LF alone ends a line too, the first
// Ctrl-Z (26) ends the text, and of a line longer than 255 bytes its first
// and its last 255 bytes are what is read. Plain functions on byte spans;
// a text read a buffer at a time hands a line that is not finished in one
// buffer on to the next in a LineCarry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text.h"

inline constexpr char CarriageReturn = '\r';
inline constexpr char LineFeed = '\n';
inline constexpr char EndOfText = 26;  // Ctrl-Z

// The three bytes that end a line or the text. Every other byte, NUL
// included, is part of the line.
constexpr bool endsLine(char c) { return c == LineFeed || c == CarriageReturn || c == EndOfText; }

// The first CR, LF or Ctrl-Z at or after from; bytes.size() when none.
std::size_t lineBreakAt(std::string_view bytes, std::size_t from);
// The first Ctrl-Z; bytes.size() when none.
std::size_t textEndIn(std::string_view bytes);
// Behind the last line end before the first Ctrl-Z whose line lies whole
// in the bytes: the lines before it lie whole, the rest do not. A CR that
// is the last byte ends no whole line here (the LF that may belong to it
// comes later). 0 when there is no such line end.
std::size_t wholeLinesEnd(std::string_view bytes);
// The same, the first Ctrl-Z given (textEndIn, or bytes.size()): the
// bytes are looked at only from there back to the line end.
std::size_t wholeLinesEnd(std::string_view bytes, std::size_t textEnd);
// Where the line after the one holding position from starts: behind the
// first LF at or after from, or behind the first CR there that no LF
// follows (a CR LF pair is never parted); always after from.
// bytes.size() when none starts in the bytes; *undecided set when the
// bytes end in a CR, whose line's end the byte behind them decides.
std::size_t nextLineStart(std::string_view bytes, std::size_t from, bool* undecided);

// A line as read: its first 255 bytes (head) and its last up to 255 bytes
// before its line end (tail; both the whole line when it is shorter), and
// its whole length, however long it is.
struct TextLine {
  std::string_view head;
  std::string_view tail;
  std::uint64_t length = 0;
};

// What one buffer of a text leaves to the next: the line it did not
// finish (its first and last 255 bytes, its length so far), a CR as its
// last byte, and whether the text ended in it.
struct LineCarry {
  char head[MaxTextLength];
  std::size_t headLength = 0;
  char tail[MaxTextLength];
  std::size_t tailLength = 0;
  std::uint64_t length = 0;
  bool open = false;          // a line has begun and not ended
  bool skipLineFeed = false;  // a CR ended the last buffer: a LF first in this one is its
  bool ended = false;         // the text's Ctrl-Z was met
};

enum class LineStep {
  Line,       // *line is the next line
  NeedBytes,  // the bytes from *at on are taken into the carry: the next buffer goes on
  TextEnded,  // the first Ctrl-Z was met, and no line stands before it
};
// The next line of the text from bytes[*at] on, the carry's unfinished
// line first; *at moves behind it. A Ctrl-Z ends the line before it and
// the text: the line is given (Line) and every later call says TextEnded.
// *line's views stay valid until the next call with this carry (or until
// the bytes change).
LineStep nextLine(std::string_view bytes, std::size_t* at, LineCarry* carry, TextLine* line);
// At the end of the bytes of the text (its file's end): the line the
// carry holds unfinished, if any; false when none is open.
[[nodiscard]] bool unfinishedLine(LineCarry* carry, TextLine* line);
// For a reader that takes the whole lines of a buffer another way: at the
// buffer's start (*at 0), steps over the LF that belongs to the CR the
// last buffer ended in. Lines then start at *at, unless the carry holds
// one open (nextLine finishes it).
void skipCarriedLineFeed(std::string_view bytes, std::size_t* at, LineCarry* carry);
