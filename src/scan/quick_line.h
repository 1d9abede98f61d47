// What a line says, read by the vector engines: a twin of the meaning's
// readLogLine (the same LogLine in, the same LineFacts out, the tests hold
// the two together). binkd's usual transfer line is read here whole, by
// the engine's tail search and the quick readers; a call line's words by
// the engine's search, its facts by the meaning's callFactsOf (reading
// them by word positions cost a run at 50,000 addresses 4 %, bench/run.sh);
// an address line and a transfer line in any other shape by the meaning's
// own reading of their kind, whole.
#pragma once
#include <cstddef>

#include "analysis/log_line.h"
#include "scan/engine_bodies.h"

// readTransferLine and readCallLine, quickly.
LineFacts readTransferLineQuick(const EngineBodies& bodies, const LogLine& line, LineKind kind, std::size_t markerEnd);
inline LineFacts readCallLineQuick(const EngineBodies& bodies, std::string_view head, LineKind kind) {
  return callFactsOf(head, kind, bodies.callWords(head));
}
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
