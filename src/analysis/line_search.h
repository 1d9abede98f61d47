// Searches inside one log line (at most 255 bytes), for the scanner's inner
// loop: what the line reports, and the words a transfer line is read by.
// Each gives exactly what the plain searches give (nthWordView), only
// without visiting a byte more than once.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/vector_form.h"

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
// For a line of any kind but Other, *markerEnd (when given) receives the
// position right behind word 6, where the rest of the line's words start.
LineKind lineKindOf(std::string_view line, std::size_t* markerEnd = nullptr);

// The words of a transfer line: name and size word by LogWordDelimiters
// (blank), rate and address by TransferDelimiters (blank and parentheses).
struct TransferWords {
  std::string_view name;         // nthWordView(7, line, LogWordDelimiters)
  std::string_view sizeWord;     // nthWordView(8, line, LogWordDelimiters)
  std::string_view rate;         // nthWordView(9, line, TransferDelimiters)
  std::string_view address;      // nthWordView(11, line, TransferDelimiters)
};
// Views into the line (at most its first 255 bytes); a missing word is empty.
TransferWords findTransferWords(std::string_view line);
// Words 7, 8 and 9 by LogWordDelimiters (blank) of a session-end or
// connection line: "(from" 2:5020/100@fidonet, "OK,".
struct CallWords {
  std::string_view direction;
  std::string_view address;
  std::string_view outcome;
};
CallWords findCallWords(std::string_view line);

// The searches above in the form given (it must be available), for the
// tests that hold the vector form to the plain one. The plain form is the
// reference: a byte at a time, word by word. These searches have no AVX2
// body (a line is at most 255 bytes): the AVX2
// form runs the SSE2 one. The ordinary entries run the build's baseline
// form, chosen when the program is compiled: they run for every log line.
LineKind lineKindOfWith(VectorForm form, std::string_view line, std::size_t* markerEnd = nullptr);
TransferWords findTransferWordsWith(VectorForm form, std::string_view line);
CallWords findCallWordsWith(VectorForm form, std::string_view line);
