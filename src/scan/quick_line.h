// What a line of a known kind says, read by the vector engines' quick
// searches and readers (line_search.h, transfer_tail.h, quick_readers.h)
// and built into its facts by the meaning's own rules: exactly what
// readLogLine gives.
#pragma once
#include <cstddef>

#include "analysis/log_line.h"

// readTransferLine and readCallLine, quickly.
LineFacts readTransferLineQuick(const LogLine& line, LineKind kind, std::size_t markerEnd);
LineFacts readCallLineQuick(std::string_view head, LineKind kind);
// readLogLine for a line whose kind (and, for a kind but Other, the end of
// word 6 in line.head) the fill's marks told already. Inline, as
// countLineBuffered: the kind is then told apart once per line.
inline LineFacts readLineOfKindQuick(const LogLine& line, LineKind kind, std::size_t markerEnd) {
  // Each case returns its reader's value as it is: set afterwards, the
  // day cost a copy of the whole facts for every line (bench/run.sh).
  switch (kind) {
    case LineKind::Other:
      break;
    case LineKind::Address:
      return readAddressLine(line.head, markerEnd);
    case LineKind::Received:
    case LineKind::Sent:
      return readTransferLineQuick(line, kind, markerEnd);
    case LineKind::SessionDone:
    case LineKind::Connection:
      return readCallLineQuick(line.head, kind);
  }
  return LineFacts{};
}
// readLogLine, quickly: its kind by lineKindOfSse2.
LineFacts readLineQuick(const LogLine& line);
