/*
 * Turns a log line into LineFacts with the engine's routines: the kind picks the reader, and a
 * transfer line is read from its tail or, failing that, from its words.
 */
#include "scan/quick_line.h"

#include "scan/quick_readers.h"
#include "scan/transfer_tail.h"

LineFacts readTransferLineQuick(const EngineBodies& bodies, const LogLine& line, LineKind kind, std::size_t markerEnd) {
  QuickTail quick;
  TransferFields fields;
  // Either step may refuse; fields is then filled afresh from the words, and nothing of quick is
  // used.
  if (bodies.findTransferTail(line.tail, &quick) && transferFieldsFromTail(line, markerEnd, quick.tail, &fields)) {
    // Texts are converted only where the tail search left the numbers unread.
    const std::int64_t size = quick.numbersRead ? quick.sizeValue : quickSizeOf(fields.sizeText);
    const double rate = quick.numbersRead ? quick.rateValue : quickRateOf(fields.rate);
    return transferFactsOf(line.head, kind, fields.address, size, rate, quickClassOf(fields.name));
  }
  fields = transferFieldsFromWords(bodies.transferWords(line.head));
  return transferFactsOf(line.head, kind, fields.address, quickSizeOf(fields.sizeText), quickRateOf(fields.rate),
                         quickClassOf(fields.name));
}

LineFacts readCallLineQuick(const EngineBodies& bodies, std::string_view head, LineKind kind) {
  return callFactsOf(head, kind, bodies.callWords(head));
}

LineFacts readLineQuick(const EngineBodies& bodies, const LogLine& line) {
  std::size_t markerEnd = 0;
  const LineKind kind = bodies.lineKind(line.head, &markerEnd);
  return readLineOfKindQuick(bodies, line, kind, markerEnd);
}
