// The log analysis on any bytes, two ways: the input as one line (the fast
// searches must agree with the plain ones), and the input as a whole log
// read by scanLog, which must give exactly what the plain scan gives (CR,
// LF, CR LF end a line, Ctrl-Z ends the file, 255 bytes of a line count).
// Never a fault, counts never negative.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_table.h"
#include "analysis/line_search.h"
#include "analysis/log_line.h"
#include "scan/log_scanner.h"
#include "analysis/node_list.h"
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

  // One line.
  check(lineKindOf(bytes) == plainLineKind(bytes), "lineKindOf(bytes) == plainLineKind(bytes)");
  const TransferWords words = findTransferWords(bytes);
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

  // Sizes and rates: the quick readings agree with the general ones.
  const std::string_view numberText = bytes.substr(0, 24);
  std::int64_t size64 = 0;
  if (!textToLongLong(numberText, &size64)) size64 = 0;
  check(transferSizeOf(numberText) == size64, "transferSizeOf differs from textToLongLong");
  double rate64 = 0;
  if (!textToReal(numberText, &rate64)) rate64 = 0;
  const double quickRate = transferRateOf(numberText);
  check(quickRate == rate64 || (quickRate != quickRate && rate64 != rate64), "transferRateOf differs from textToReal");

  // The whole log, read the plain way...
  const LogStatistics expected = plainScan(bytes);
  const std::vector<std::string> lines = modelWholeLines(bytes);
  const auto lineCount = static_cast<std::int64_t>(lines.empty() ? 1 : lines.size());

  // ...and through the reader and scanLog, reading the log in the usual
  // unit and in one the input chooses, so that buffer edges fall inside
  // its lines.
  fillMemoryFile(bytes);
  const LogStatistics scanned = scanLog(memoryFile().path);
  const std::size_t smallReadSize = size == 0 ? 1 : 1 + data[0] % 80;
  const LogStatistics scannedInPieces = scanLog(memoryFile().path, smallReadSize);
  for (const LogStatistics* read : {&scanned, &scannedInPieces}) {
    check(recordsInOrder(expected) == recordsInOrder(*read), "scan and lines differ in records");
    check(expected.totals == read->totals, "scan and lines differ in totals");
    check(callsInOrder(expected.calls) == callsInOrder(read->calls), "scan and lines differ in calls");
    check(read->lines == lineCount, "scan and lines differ in the line count");
  }
  const ModelPeriod period = modelPeriod(lines);
  for (const LogStatistics* read : {&scanned, &scannedInPieces}) {
    check(read->periodStart == period.start && read->periodEnd == period.end, "scan and lines differ in the period");
  }
  const TrafficTotals& t = scanned.totals;
  check(t.mailSentCount >= 0 && t.mailReceivedCount >= 0 && t.arcmailSentCount >= 0 &&
            t.arcmailReceivedCount >= 0 && t.filesSentCount >= 0 && t.filesReceivedCount >= 0,
        "a negative count");
  check(scanned.periodStart.size() <= 15 && scanned.periodEnd.size() <= 15, "period stamp too long");
  return 0;
}
