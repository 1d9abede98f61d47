#include "scan/quick_line.h"

#include "analysis/address.h"
#include "analysis/day_traffic.h"
#include "scan/quick_readers.h"
#include "scan/transfer_tail.h"

namespace {

// A transfer line as binkd writes it, read whole: the tail found in one
// look at the line's last 64 bytes with its numbers, the name from word 7
// (the first byte behind markerEnd that is no blank) to the tail, the
// class by its extension. False, with nothing read, for any other line,
// which the meaning's own reading takes.
bool readBinkdTransfer(const EngineBodies& bodies, const LogLine& line, LineKind kind, std::size_t markerEnd,
                       LineFacts* facts) {
  QuickTail quick;
  if (!bodies.findTransferTail(line.tail, &quick)) return false;
  const TransferTail& tail = quick.tail;
  std::size_t nameStart = markerEnd;
  while (nameStart < line.head.size() && line.head[nameStart] == ' ') ++nameStart;
  if (nameStart == line.head.size() || nameStart >= line.tailOffset + tail.open) return false;
  const std::size_t nameInTail = nameStart > line.tailOffset ? nameStart - line.tailOffset : 0;
  std::size_t nameEnd = tail.open;
  while (nameEnd > nameInTail && line.tail[nameEnd - 1] == ' ') --nameEnd;
  const std::string_view name = pieceOf(line.tail, nameInTail, nameEnd - nameInTail);
  const std::int64_t size = quick.numbersRead ? quick.sizeValue : quickSizeOf(tail.size);
  const double rate = quick.numbersRead ? quick.rateValue : quickRateOf(tail.rate);
  FidoAddress address;
  const bool parsed = parseAddressBeforeDomain(tail.address, &address);
  *facts = LineFacts{.kind = kind,
                     .addressParsed = parsed,
                     .direction = kind == LineKind::Sent ? Direction::Sent : Direction::Received,
                     .trafficClass = quickClassOf(name),
                     .isCall = false,
                     .outcome = CallOutcome::IncomingOk,
                     .address = address,
                     .size = size,
                     .seconds = transferSecondsOf(size, rate),
                     .day = dayKeyOf(line.head)};
  return true;
}

}  // namespace

LineFacts readTransferLineQuick(const EngineBodies& bodies, const LogLine& line, LineKind kind, std::size_t markerEnd) {
  LineFacts facts;
  if (readBinkdTransfer(bodies, line, kind, markerEnd, &facts)) return facts;
  return readTransferLine(line, kind, markerEnd);
}

LineFacts readLineQuick(const EngineBodies& bodies, const LogLine& line) {
  std::size_t markerEnd = 0;
  const LineKind kind = bodies.lineKind(line.head, &markerEnd);
  return readLineOfKindQuick(bodies, line, kind, markerEnd);
}
