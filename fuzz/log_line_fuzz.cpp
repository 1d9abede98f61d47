// The log analysis on any bytes, two ways: the input as one line (the fast
// searches must agree with the plain ones), and the input as a whole log
// read by scanLog, which must give exactly what analysing each line of a
// plain split gives (CR, LF, CR LF end a line, Ctrl-Z ends the file, 255
// bytes of a line count). Never a fault, counts never negative.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/line_search.h"
#include "analysis/log_scanner.h"
#include "analysis/node_list.h"
#include "run/config.h"
#include "text/text.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::string logPath;

unsigned plainMarkers(std::string_view line) {
  line = line.substr(0, MaxTextLength);
  unsigned found = 0;
  if (line.find("addr:") != std::string_view::npos) found |= AddressMarker;
  if (line.find("rcvd:") != std::string_view::npos) found |= ReceivedMarker;
  if (line.find("sent:") != std::string_view::npos) found |= SentMarker;
  return found;
}

TrafficClass plainClass(std::string_view name) {
  const Text extension = upperCase(fileExtension(name));
  if (!extension.empty() && MailExtensions.find(extension) != std::string_view::npos) return TrafficClass::Mail;
  const Text day = extension.substr(0, 2);
  if (!day.empty() && ArcmailDays.find(day) != std::string_view::npos) return TrafficClass::Arcmail;
  return TrafficClass::Files;
}

// The lines of a text file as the conventions define them.
std::vector<std::string_view> plainLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  for (;;) {
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != 26) ++i;
    lines.push_back(bytes.substr(start, i - start).substr(0, MaxTextLength));
    if (i >= bytes.size() || bytes[i] == 26) break;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    ++i;
    start = i;
    // Nothing left, or only a Ctrl-Z: the file ends behind this line end.
    if (i >= bytes.size() || bytes[i] == 26) break;
  }
  return lines;
}

struct Snapshot {
  TrafficTotals totals;
  std::vector<NodeStats> records;
};

Snapshot snapshot() {
  Snapshot s;
  s.totals = trafficTotals;
  for (const NodeStats* r = nodeList.head; r != nullptr; r = r->next) {
    NodeStats copy = *r;
    copy.next = nullptr;
    s.records.push_back(copy);
    if (r->next != nullptr) check(!goesAfter(*r, *r->next));
  }
  return s;
}

bool same(const Snapshot& a, const Snapshot& b) {
  const TrafficTotals& x = a.totals;
  const TrafficTotals& y = b.totals;
  if (x.mailSentCount != y.mailSentCount || x.mailSentBytes != y.mailSentBytes ||
      x.mailReceivedCount != y.mailReceivedCount || x.mailReceivedBytes != y.mailReceivedBytes ||
      x.arcmailSentCount != y.arcmailSentCount || x.arcmailSentBytes != y.arcmailSentBytes ||
      x.arcmailReceivedCount != y.arcmailReceivedCount || x.arcmailReceivedBytes != y.arcmailReceivedBytes ||
      x.filesSentCount != y.filesSentCount || x.filesSentBytes != y.filesSentBytes ||
      x.filesReceivedCount != y.filesReceivedCount || x.filesReceivedBytes != y.filesReceivedBytes) {
    return false;
  }
  if (a.records.size() != b.records.size()) return false;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    const NodeStats& r = a.records[i];
    const NodeStats& s = b.records[i];
    if (r.zone != s.zone || r.net != s.net || r.node != s.node || r.point != s.point ||
        r.sessions != s.sessions || r.bytesSent != s.bytesSent || r.bytesReceived != s.bytesReceived ||
        r.transferSeconds != s.transferSeconds) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // scanLog shows its progress on standard output: keep the fuzzer's own
  // report (standard error) readable.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 1);
  logPath = "/tmp/voql-log-line-fuzz-" + std::to_string(::getpid()) + ".log";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // One line.
  check(findMarkers(bytes) == plainMarkers(bytes));
  const TransferWords words = findTransferWords(bytes);
  check(words.name == nthWordView(7, bytes, LogWordDelimiters));
  check(words.sizeWord == nthWordView(8, bytes, LogWordDelimiters));
  check(words.rate == nthWordView(9, bytes, TransferDelimiters));
  check(words.address == nthWordView(11, bytes, TransferDelimiters));
  check(findAddressWord(bytes) == nthWordView(7, bytes, LogWordDelimiters));
  check(classifyTraffic(bytes) == plainClass(bytes));
  // Rates: whatever textToReal accepts, strtod (C locale) reads alike.
  const std::string rateText(bytes.substr(0, 64));
  double rate = 0;
  if (textToReal(rateText, &rate) && rateText.find('\0') == std::string::npos) {
    check(rate == std::strtod(rateText.c_str(), nullptr));
  }

  // The whole log, line by line from a plain split...
  clearNodeList();
  clearTrafficTotals();
  for (std::string_view line : plainLines(bytes)) analyseLogLine(line);
  const Snapshot expected = snapshot();

  // ...and through the reader and scanLog.
  const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  check(fd >= 0);
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  clearNodeList();
  clearTrafficTotals();
  reportSettings.logFile = logPath;
  scanLog();
  ::unlink(logPath.c_str());
  const Snapshot scanned = snapshot();
  check(same(expected, scanned));
  const TrafficTotals& t = trafficTotals;
  check(t.mailSentCount >= 0 && t.mailReceivedCount >= 0 && t.arcmailSentCount >= 0 &&
        t.arcmailReceivedCount >= 0 && t.filesSentCount >= 0 && t.filesReceivedCount >= 0);
  check(periodStart.size() <= 15 && periodEnd.size() <= 15);
  clearNodeList();
  return 0;
}
