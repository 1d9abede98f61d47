// What one binkd log line says, read once and plainly: its kind, the
// address it names, a transfer's direction, size, seconds and traffic
// class, a call's outcome. Pure: it touches no table and knows nothing of
// buffers, threads or instruction sets. The words are walked one by one,
// a transfer's tail is read from the line's end a byte at a time, and the
// numbers are read by the general conversions (textToLongLong, textToReal).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/address.h"
#include "analysis/call_table.h"
#include "text/line_rules.h"
#include "text/text.h"

// What a log line reports, told by its 6th word alone (blank-separated, in
// the first 255 bytes, case as written): binkd writes its markers there,
// behind the mark, the date, the time and the process number. The same
// text anywhere else may be a remote's own words (its system name or
// location is logged verbatim), and counting it would let a remote forge
// the figures.
enum class LineKind : std::uint8_t {
  Other,
  Address,      // "addr:"
  Received,     // "rcvd:"
  Sent,         // "sent:"
  SessionDone,  // "done": the end of a session, with its outcome
  Connection,   // "connection": a call that may not have connected
};
// The words that make a line's kind, the one list of them: a new marker is
// added here (and to LineKind), and every search for markers follows.
struct LineMarker {
  std::string_view word;
  LineKind kind;
};
inline constexpr LineMarker LineMarkers[] = {
    {.word = "addr:", .kind = LineKind::Address},
    {.word = "rcvd:", .kind = LineKind::Received},
    {.word = "sent:", .kind = LineKind::Sent},
    {.word = "done", .kind = LineKind::SessionDone},
    {.word = "connection", .kind = LineKind::Connection},
};
// The length of the longest marker.
inline constexpr std::size_t LongestMarker = [] {
  std::size_t longest = 0;
  for (const LineMarker& marker : LineMarkers) longest = marker.word.size() > longest ? marker.word.size() : longest;
  return longest;
}();

// The kind a word 6 names; Other for a word that is no marker.
constexpr LineKind kindOfMarker(std::string_view word) {
  for (const LineMarker& marker : LineMarkers) {
    if (word == marker.word) return marker.kind;
  }
  return LineKind::Other;
}
// The kind of a line (of its first 255 bytes) by its word 6. For a line of
// any kind but Other, *markerEnd (when given) receives the position right
// behind word 6, where the rest of the line's words start.
LineKind lineKindOf(std::string_view line, std::size_t* markerEnd = nullptr);

enum class TrafficClass : std::uint8_t { Mail, Arcmail, Files };
enum class Direction : std::uint8_t { Received, Sent };

inline constexpr CharSet LogWordDelimiters = makeCharSet(" ");
inline constexpr CharSet TransferDelimiters = makeCharSet(" ()");
inline constexpr std::string_view MailExtensions = "PKT OUT DUT HUT CUT";
inline constexpr std::string_view ArcmailDays = "MO TU WE TH FR SA SU";

// One log line as the reader hands it over: what the word positions are
// read from, and the end of the line that a transfer's figures are read
// from, each at most 255 bytes whatever the line's length.
struct LogLine {
  std::string_view head;       // the first 255 bytes (the whole line when shorter)
  std::string_view tail;       // the last 255 bytes (the whole line when shorter)
  std::size_t tailOffset = 0;  // where the tail starts in the line
};
// The LogLine of a whole line, whatever its length.
LogLine logLineOf(std::string_view line);
// The LogLine of a line as the text layer reads it (its first and last
// 255 bytes, its length).
inline LogLine logLineOf(const TextLine& line) {
  return LogLine{
      .head = line.head, .tail = line.tail, .tailOffset = static_cast<std::size_t>(line.length - line.tail.size())};
}

// The end of a transfer line as binkd writes it, "(SIZE, RATE CPS, ADDRESS)"
// and nothing but blanks behind: what the regular expression
// \((\d{1,19}), +(\d+(\.\d+)?) +CPS, +([^ ()]+)\) *$ matches. Read from the
// end, it is found whatever the file name before it holds (blanks,
// parentheses) and however long the line is.
struct TransferTail {
  std::size_t open = 0;      // position of the "(" in the text searched
  std::string_view size;     // the digits of SIZE
  std::string_view rate;     // RATE
  std::string_view address;  // ADDRESS, domain included
};
// True when the text (a line's last 255 bytes, or the whole line) ends
// with such a tail; *tail then holds views into the text.
[[nodiscard]] bool findTransferTail(std::string_view text, TransferTail* tail);

// The words of a transfer line by their positions: name and size word by
// LogWordDelimiters (blank), rate and address by TransferDelimiters (blank
// and parentheses). Views into the line (its first 255 bytes); a missing
// word is empty.
struct TransferWords {
  std::string_view name;      // word 7 by LogWordDelimiters
  std::string_view sizeWord;  // word 8 by LogWordDelimiters
  std::string_view rate;      // word 9 by TransferDelimiters
  std::string_view address;   // word 11 by TransferDelimiters
};
TransferWords transferWordsOf(std::string_view line);
// Words 7, 8 and 9 by LogWordDelimiters (blank) of a session-end or
// connection line: "(from" 2:5020/100@fidonet, "OK,".
struct CallWords {
  std::string_view direction;
  std::string_view address;
  std::string_view outcome;
};
CallWords callWordsOf(std::string_view line);

// What a line says. Every field but kind means something only for the
// kinds its comment names; a line of kind Other says nothing. The small
// fields first: 40 bytes, made and copied for every line that counts.
struct LineFacts {
  LineKind kind = LineKind::Other;
  // Address, Received, Sent: the address parsed. SessionDone, Connection:
  // the line is a call (isCall) and its address parsed.
  bool addressParsed = false;
  // Received, Sent: counted in the totals even when the address fails.
  Direction direction = Direction::Received;
  TrafficClass trafficClass = TrafficClass::Files;
  // SessionDone, Connection: the wording is binkd's for a call's end
  // ("done (from 2:5020/100@fidonet, OK, ..." or "connection to ... failed:").
  bool isCall = false;
  CallOutcome outcome = CallOutcome::IncomingOk;
  FidoAddress address;
  std::int64_t size = 0;     // Received, Sent
  std::int64_t seconds = 0;  // transferSecondsOf(size, rate)
  // Every kind but Other: the line's day (dayKeyOf its characters 3 to 8),
  // 0 when it has none.
  std::uint64_t day = 0;

  bool operator==(const LineFacts&) const = default;
};

// What the line says; its kind by lineKindOf.
LineFacts readLogLine(const LogLine& line);
// What a line of a kind says, markerEnd the end of word 6 in its head:
// "addr:" and its address (word 7); a transfer's fields, read from its
// tail or by word positions; a session end's or a connection's words 7 to
// 9; and each the line's day.
LineFacts readAddressLine(std::string_view head, std::size_t markerEnd);
LineFacts readTransferLine(const LogLine& line, LineKind kind, std::size_t markerEnd);
LineFacts readCallLine(std::string_view head, LineKind kind);
// The facts of a session-end or connection line from its words 7 to 9
// (callWordsOf, or a quicker search that gives the same):
// binkd's "done (from 2:5020/100@fidonet, OK, S/R: ..." and "done (to
// ...", and "connection to 2:5020/100@fidonet failed: ...". Any other
// wording is no call.
LineFacts callFactsOf(std::string_view head, LineKind kind, const CallWords& words);

// Estimated seconds of a transfer: size / rate rounded to the nearest
// whole number, halves away from zero; 0 when rate is not greater than 0.
// A quotient beyond the int64 range is held at its limit (an absurd rate
// such as 1e-300 gives INT64_MAX seconds, not a wrapped or undefined value).
std::int64_t transferSecondsOf(std::int64_t size, double rate);

// The size and the rate of a transfer as textToLongLong and textToReal read
// them, 0 where they fail.
std::int64_t transferSizeOf(std::string_view text);
double transferRateOf(std::string_view text);

// Mail, Arcmail or Files by the name's extension (fileExtension, upper
// case): Mail when it occurs in MailExtensions, Arcmail when its first two
// characters occur in ArcmailDays, else Files.
TrafficClass classifyTraffic(std::string_view name);
