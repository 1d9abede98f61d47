// What one binkd log line says, read once: its kind, the address it names,
// a transfer's direction, size, seconds and traffic class, a call's
// outcome. Pure: it touches no table and knows nothing of buffers or
// threads. Its quick readings (the kind from the first 32 bytes, the tail
// from 64-byte masks, eight digits at a time) live in line_search.*, each
// beside the plain reading the tests hold it to.
#pragma once
#include <cstdint>
#include <string_view>

#include "analysis/address.h"
#include "analysis/call_table.h"
#include "analysis/day_traffic.h"
#include "analysis/line_search.h"
#include "text/text.h"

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
// "addr:" and its address (word 7); a transfer's name, size, rate and
// address, from the tail binkd writes (findTransferTail) or else by word
// positions (findTransferWords); a session end's or a connection's words
// 7 to 9 (findCallWords); and each the line's day.
LineFacts readAddressLine(std::string_view head, std::size_t markerEnd);
LineFacts readTransferLine(const LogLine& line, LineKind kind, std::size_t markerEnd);
LineFacts readCallLine(std::string_view head, LineKind kind);
// readLogLine for a line whose kind (and, for a kind but Other, the end of
// word 6 in line.head) is known already. Inline, as countLineBuffered: a
// caller that does both then tells the kind apart once.
inline LineFacts readLogLineOfKind(const LogLine& line, LineKind kind, std::size_t markerEnd) {
  // Each case returns its reader's value as it is: set afterwards, the
  // day cost a copy of the whole facts for every line (bench/run.sh).
  switch (kind) {
    case LineKind::Other:
      break;
    case LineKind::Address:
      return readAddressLine(line.head, markerEnd);
    case LineKind::Received:
    case LineKind::Sent:
      return readTransferLine(line, kind, markerEnd);
    case LineKind::SessionDone:
    case LineKind::Connection:
      return readCallLine(line.head, kind);
  }
  return LineFacts{};
}

// Estimated seconds of a transfer: size / rate rounded to the nearest
// whole number, halves away from zero; 0 when rate is not greater than 0.
// A quotient beyond the int64 range is held at its limit (an absurd rate
// such as 1e-300 gives INT64_MAX seconds, not a wrapped or undefined value).
std::int64_t transferSecondsOf(std::int64_t size, double rate);

// The size and the rate of a transfer as textToLongLong and textToReal read
// them, 0 where they fail; what binkd writes is read without them.
std::int64_t transferSizeOf(std::string_view text);
double transferRateOf(std::string_view text);

// Mail, Arcmail or Files by the name's extension: Mail when the upper-case
// extension occurs in MailExtensions, Arcmail when its first two
// characters occur in ArcmailDays, else Files.
TrafficClass classifyTraffic(std::string_view name);
