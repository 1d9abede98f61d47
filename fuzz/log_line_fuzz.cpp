// The log analysis on any bytes, two ways: the input as one line (the
// meaning's plain readings must agree with the words as nthWordView finds
// them, and the vector engines' quick searches and readers with the plain
// readings), and the input as a whole log read by scanLog on every engine,
// in one stretch and split into several, which must give exactly what the
// plain scan gives (CR, LF, CR LF end a line, Ctrl-Z ends the file, 255
// bytes of a line count), and the same as each other. Never a fault,
// counts never negative.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_table.h"
#include "analysis/log_line.h"
#include "analysis/node_list.h"
#include "scan/log_scanner.h"
#include "scan/scan_engine.h"
#if defined(VOQL_VECTOR_ENGINES)
#include "scan/engine_bodies.h"
#include "scan/line_search.h"
#include "scan/quick_line.h"
#include "scan/quick_readers.h"
#include "scan/transfer_tail.h"
#endif
#include "support/model_lines.h"
#include "support/plain_line_kind.h"
#include "support/plain_scan.h"
#include "text/real_number.h"
#include "text/text.h"

#include "fuzz_scan.h"
#include "fuzz_support.h"

const char* const FuzzTargetName = "log_line_fuzz";

namespace {

// The statistics in report order, checked for that order.
std::vector<NodeStats> recordsInOrder(const LogStatistics& statistics) {
  const std::vector<NodeStats> records = nodesInOrder(statistics.nodes);
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    check(!goesAfter(records[i], records[i + 1]), "records out of order");
  }
  return records;
}

// Two scans' statistics field by field; the message names the field.
void checkSame(const LogStatistics& expected, const LogStatistics& read, const std::string& what) {
  check(recordsInOrder(expected) == recordsInOrder(read), (what + " in records").c_str());
  check(expected.totals == read.totals, (what + " in totals").c_str());
  check(callsInOrder(expected.calls) == callsInOrder(read.calls), (what + " in calls").c_str());
  check(expected.days.rows == read.days.rows, (what + " in days").c_str());
  check(expected.lines == read.lines, (what + " in the line count").c_str());
  check(expected.periodStart == read.periodStart && expected.periodEnd == read.periodEnd,
        (what + " in the period").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // One line, the plain readings against the words nthWordView finds.
  check(lineKindOf(bytes) == plainLineKind(bytes), "lineKindOf(bytes) == plainLineKind(bytes)");
  const TransferWords words = transferWordsOf(bytes);
  check(words.name == nthWordView(7, bytes, LogWordDelimiters),
        "words.name == nthWordView(7, bytes, LogWordDelimiters)");
  check(words.sizeWord == nthWordView(8, bytes, LogWordDelimiters),
        "words.sizeWord == nthWordView(8, bytes, LogWordDelimiters)");
  check(words.rate == nthWordView(9, bytes, TransferDelimiters),
        "words.rate == nthWordView(9, bytes, TransferDelimiters)");
  check(words.address == nthWordView(11, bytes, TransferDelimiters),
        "words.address == nthWordView(11, bytes, TransferDelimiters)");
  std::size_t markerEnd = 0;
  const LineKind kind = lineKindOf(bytes, &markerEnd);
  const std::string_view word6 = nthWordView(6, firstTextBytes(bytes), LogWordDelimiters);
  check(kind == LineKind::Other || markerEnd == static_cast<std::size_t>(word6.data() + word6.size() - bytes.data()),
        "lineKindOf's marker end is not where word 6 ends");
  check(classifyTraffic(bytes) == plainClass(bytes), "classifyTraffic(bytes) == plainClass(bytes)");
  // Rates: whatever textToReal accepts, strtod (C locale) reads alike.
  const std::string rateText(bytes.substr(0, 64));
  double rate = 0;
  if (textToReal(rateText, &rate) && rateText.find('\0') == std::string::npos) {
    check(rate == std::strtod(rateText.c_str(), nullptr), "rate == std::strtod(rateText.c_str(), nullptr)");
  }

  // The general conversions the plain readings use.
  const std::string_view numberText = bytes.substr(0, 24);
  std::int64_t size64 = 0;
  if (!textToLongLong(numberText, &size64)) size64 = 0;
  check(transferSizeOf(numberText) == size64, "transferSizeOf differs from textToLongLong");

#if defined(VOQL_VECTOR_ENGINES)
  // The vector engines' quick searches and readers against the plain ones.
  std::size_t quickEnd = 0;
  check(lineKindOfSse2(bytes, &quickEnd) == kind, "lineKindOfSse2 differs from lineKindOf");
  check(kind == LineKind::Other || quickEnd == markerEnd, "lineKindOfSse2's marker end differs from lineKindOf's");
  const CallWords call = callWordsOf(bytes);
  const CallWords quickCall = callWordsOfSse2(bytes);
  check(quickCall.direction == call.direction && quickCall.address == call.address && quickCall.outcome == call.outcome,
        "callWordsOfSse2 differs from callWordsOf");
  TransferTail tail;
  QuickTail quickTail;
  const bool tailFound = findTransferTail(bytes, &tail);
  check(findTransferTailSse2(bytes, &quickTail) == tailFound, "findTransferTailSse2 differs from findTransferTail");
  check(!tailFound || (quickTail.tail.open == tail.open && quickTail.tail.size == tail.size &&
                       quickTail.tail.rate == tail.rate && quickTail.tail.address == tail.address),
        "findTransferTailSse2's tail differs from findTransferTail's");
  check(!tailFound || !quickTail.numbersRead ||
            (quickTail.sizeValue == transferSizeOf(tail.size) && quickTail.rateValue == transferRateOf(tail.rate)),
        "the numbers read along with the tail differ from their texts'");
  check(quickClassOf(bytes) == classifyTraffic(bytes), "quickClassOf differs from classifyTraffic");
  const LogLine line = logLineOf(bytes);
  for (const ScanEngine engine : {ScanEngine::Sse2, ScanEngine::Avx2}) {
    if (!scanEngineAvailable(engine)) continue;
    check(readLineQuick(bodiesOf(engine), line) == readLogLine(line), "readLineQuick differs from readLogLine");
  }
  check(quickSizeOf(numberText) == transferSizeOf(numberText), "quickSizeOf differs from transferSizeOf");
  const double quickRate = quickRateOf(numberText);
  const double plainRate = transferRateOf(numberText);
  check(quickRate == plainRate || (quickRate != quickRate && plainRate != plainRate),
        "quickRateOf differs from transferRateOf");
#endif

  // The whole log, read the plain way...
  const LogStatistics expected = plainScan(bytes);
  const std::vector<std::string> lines = modelWholeLines(bytes);
  const auto lineCount = static_cast<std::int64_t>(lines.empty() ? 1 : lines.size());

  // ...and by scanLog, reading the log in the usual unit and in one the
  // input chooses, so that fill edges fall inside its lines, in one stretch
  // and in a few the input chooses, so that the split falls anywhere.
  fillMemoryFile(bytes);
  const std::size_t smallReadSize = size == 0 ? 1 : 1 + data[0] % 80;
  const unsigned stretches = size < 2 ? 2 : 2 + data[1] % 5;
  const ModelPeriod period = modelPeriod(lines);
  check(expected.lines == lineCount && expected.periodStart == period.start && expected.periodEnd == period.end,
        "the plain scan differs from the lines");
  for (const ScanEngine engine : AllScanEngines) {
    if (!scanEngineAvailable(engine)) continue;
    const LogStatistics oneStretch = scanMemoryFile(engine, LogReadSize, 1);
    const LogStatistics oneInPieces = scanMemoryFile(engine, smallReadSize, 1);
    const LogStatistics split = scanMemoryFile(engine, LogReadSize, stretches);
    const LogStatistics splitInPieces = scanMemoryFile(engine, smallReadSize, stretches);
    checkSame(expected, oneStretch, "one stretch differs from the plain scan");
    checkSame(expected, oneInPieces, "one stretch in small fills differs from the plain scan");
    checkSame(oneStretch, split, "several stretches differ from one");
    checkSame(oneInPieces, splitInPieces, "several stretches in small fills differ from one");
    checkSame(expected, split, "several stretches differ from the plain scan");
  }
  const LogStatistics fastest = scanMemoryFile(fastestScanEngine(), LogReadSize, 0);
  const TrafficTotals& t = fastest.totals;
  check(t.mailSentCount >= 0 && t.mailReceivedCount >= 0 && t.arcmailSentCount >= 0 && t.arcmailReceivedCount >= 0 &&
            t.filesSentCount >= 0 && t.filesReceivedCount >= 0,
        "a negative count");
  check(fastest.periodStart.size() <= 15 && fastest.periodEnd.size() <= 15, "period stamp too long");
  return 0;
}
