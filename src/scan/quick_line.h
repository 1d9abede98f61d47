// What a line of a known kind says, read by the vector engines' quick
// searches and readers (the engine's bodies, quick_readers.h) and built
// into its facts by the meaning's own rules: exactly what readLogLine
// gives.
#pragma once
#include <cstddef>

#include "analysis/log_line.h"
#include "scan/engine_bodies.h"

// readTransferLine and readCallLine, quickly.
LineFacts readTransferLineQuick(const EngineBodies& bodies, const LogLine& line, LineKind kind, std::size_t markerEnd);
LineFacts readCallLineQuick(const EngineBodies& bodies, std::string_view head, LineKind kind);
// readLogLine for a line whose kind (and, for a kind but Other, the end of
// word 6 in line.head) the fill's marks told already. Inline, as
// countLineBuffered: the kind is then told apart once per line.
inline LineFacts readLineOfKindQuick(const EngineBodies& bodies, const LogLine& line, LineKind kind,
                                     std::size_t markerEnd) {
  // Each case returns its reader's value as it is: set afterwards, the
  // day cost a copy of the whole facts for every line (bench/run.sh).
  switch (kind) {
    case LineKind::Other:
      break;
    case LineKind::Address:
      return readAddressLine(line.head, markerEnd);
    case LineKind::Received:
    case LineKind::Sent:
      return readTransferLineQuick(bodies, line, kind, markerEnd);
    case LineKind::SessionDone:
    case LineKind::Connection:
      return readCallLineQuick(bodies, line.head, kind);
  }
  return LineFacts{};
}
// readLogLine, quickly: its kind by the engine's search.
LineFacts readLineQuick(const EngineBodies& bodies, const LogLine& line);
