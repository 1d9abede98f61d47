// The log analysis on any bytes, two ways: the input as one line (the
// meaning's plain readings must agree with the words as nthWordView finds
// them, and the vector engines' quick searches and readers with the plain
// readings), and the input as a whole log read by scanLog on every engine,
// which must give exactly what the plain scan gives (CR, LF, CR LF end a
// line, Ctrl-Z ends the file, 255 bytes of a line count). Never a fault,
// counts never negative.
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // scanLog shows its progress on standard output: keep the fuzzer's own
  // report (standard error) readable.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // One line, the plain readings against the words nthWordView finds.
  check(lineKindOf(bytes) == plainLineKind(bytes), "lineKindOf(bytes) == plainLineKind(bytes)");
  const TransferWords words = transferWordsOf(bytes);
  check(words.name == nthWordView(7, bytes, LogWordDelimiters), "words.name == nthWordView(7, bytes, LogWordDelimiters)");
  check(words.sizeWord == nthWordView(8, bytes, LogWordDelimiters), "words.sizeWord == nthWordView(8, bytes, LogWordDelimiters)");
  check(words.rate == nthWordView(9, bytes, TransferDelimiters), "words.rate == nthWordView(9, bytes, TransferDelimiters)");
  check(words.address == nthWordView(11, bytes, TransferDelimiters), "words.address == nthWordView(11, bytes, TransferDelimiters)");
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
  const TransferWords quickWords = transferWordsOfSse2(bytes);
  check(quickWords.name == words.name && quickWords.sizeWord == words.sizeWord && quickWords.rate == words.rate &&
            quickWords.address == words.address,
        "transferWordsOfSse2 differs from transferWordsOf");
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
  check(readLineQuick(line) == readLogLine(line), "readLineQuick differs from readLogLine");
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

  // ...and through the reader and scanLog, reading the log in the usual
  // unit and in one the input chooses, so that buffer edges fall inside
  // its lines.
  fillMemoryFile(bytes);
  const std::size_t smallReadSize = size == 0 ? 1 : 1 + data[0] % 80;
  const ModelPeriod period = modelPeriod(lines);
  for (const ScanEngine engine : AllScanEngines) {
    if (!scanEngineAvailable(engine)) continue;
    const LogStatistics scanned = scanLog(memoryFile().path, ScanExtent{}, engine);
    const LogStatistics scannedInPieces = scanLog(memoryFile().path, smallReadSize, ScanExtent{}, engine);
    for (const LogStatistics* read : {&scanned, &scannedInPieces}) {
      check(recordsInOrder(expected) == recordsInOrder(*read), "scan and lines differ in records");
      check(expected.totals == read->totals, "scan and lines differ in totals");
      check(callsInOrder(expected.calls) == callsInOrder(read->calls), "scan and lines differ in calls");
      check(expected.days.rows == read->days.rows, "scan and lines differ in days");
      check(read->lines == lineCount, "scan and lines differ in the line count");
      check(read->periodStart == period.start && read->periodEnd == period.end, "scan and lines differ in the period");
    }
  }
  const LogStatistics scanned = scanLog(memoryFile().path);
  const TrafficTotals& t = scanned.totals;
  check(t.mailSentCount >= 0 && t.mailReceivedCount >= 0 && t.arcmailSentCount >= 0 &&
            t.arcmailReceivedCount >= 0 && t.filesSentCount >= 0 && t.filesReceivedCount >= 0,
        "a negative count");
  check(scanned.periodStart.size() <= 15 && scanned.periodEnd.size() <= 15, "period stamp too long");
  return 0;
}
