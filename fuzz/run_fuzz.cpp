// A whole run in memory, from configuration and log bytes to report bytes,
// in ASCII mode and in packet mode. What must hold for any input:
// - the scan finds what the same lines give one by one (the log split into
//   lines as the line rules say, and into stretches anywhere), the list is in its order with one
//   record per address, and the period comes from the first and last
//   stamped lines;
// - every session-table line is 74 characters plus the line end, every
//   mail-table and daily-table line 76 and every call-table line 69 (titles
//   aside), and the tables appear in the order the options give;
// - a packet starts with its 58-byte header, holds one packed message whose
//   four header fields and text end where their zero bytes say, and ends
//   with three 0x00 bytes: the message's end and the packet terminator.
//
// Input: the configuration bytes, one 0x1E byte (record separator), the log
// bytes. Without that byte the input is all log and the configuration is
// empty. The bytes are put in a memory file (memfd) that the reader opens by
// its /proc path, as it would open any file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/call_table.h"
#include "analysis/node_list.h"
#include "scan/log_scanner.h"
#include "scan/scan_engine.h"
#include "config/config.h"
#include "platform/platform.h"
#include "report/packet.h"
#include "report/packet_format.h"
#include "report/report_body.h"
#include "report/report_charset.h"
#include "report/report_text.h"
#include "support/model_lines.h"
#include "support/plain_scan.h"
#include "text/text.h"
#include "text/utf8.h"

#include "fuzz_scan.h"
#include "fuzz_support.h"

const char* const FuzzTargetName = "run_fuzz";

namespace {

constexpr char Separator = '\x1E';
constexpr std::size_t SessionLineLength = 74;
constexpr std::size_t MailLineLength = 76;
constexpr std::string_view MailTitle = "*Mail* transfer";
constexpr std::size_t CallLineLength = 69;
constexpr std::string_view CallTitle = "*Call* outcomes";
constexpr std::size_t DailyLineLength = 76;
constexpr std::string_view DailyTitle = "*Daily* traffic";
// 9 March 1999 18:59:59.
constexpr LocalDate FixedDate{.year = 1999, .month = 3, .day = 9};
constexpr LocalTime FixedTime{.hour = 18, .minute = 59, .second = 59};
constexpr std::uint32_t FixedSerial = 0x36E6C12F;

// Characters 3 to 17, when any of them is above a blank.
bool stampOf(std::string_view line, std::string* stamp) {
  if (line.size() < 3) return false;
  const std::string_view piece = line.substr(2, 15);
  for (char c : piece) {
    if (static_cast<unsigned char>(c) > ' ') {
      stamp->assign(piece);
      return true;
    }
  }
  return false;
}

// The records in report order, each checked: at least one session, in
// order, found by its address.
std::vector<NodeStats> checkedRecords(const LogStatistics& statistics) {
  const std::vector<NodeStats> records = nodesInOrder(statistics.nodes);
  for (std::size_t i = 0; i < records.size(); ++i) {
    check(records[i].sessions >= 1, "a record without a session");
    if (i > 0) check(goesAfter(records[i], records[i - 1]), "records out of order");
    const NodeStats* found = findNode(statistics.nodes, records[i]);
    check(found != nullptr && *found == records[i], "record not found by its address");
  }
  return records;
}

// What the writer gives when it writes into a fresh text.
template <typename Writer>
std::string written(const ReportSettings& settings, Writer writer) {
  ReportText text = reportTextFor(settings);
  writer(&text);
  return text.bytes;
}

// The lines of a text that ends with the line end; an unterminated rest fails.
std::vector<std::string_view> splitLines(std::string_view text, std::string_view endOfLine) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find(endOfLine);
    check(end != std::string_view::npos, "report text does not end with its line end");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + endOfLine.size());
  }
  return lines;
}

std::size_t recordsWithTraffic(const std::vector<NodeStats>& records) {
  std::size_t rows = 0;
  for (const NodeStats& record : records) {
    if (saturatingAdd(record.bytesSent, record.bytesReceived) > 0) ++rows;
  }
  return rows;
}

void checkSessionTable(std::string_view table, std::string_view endOfLine, std::size_t rows) {
  const std::vector<std::string_view> lines = splitLines(table, endOfLine);
  // Four header lines, the rows, separator, totals, foot, empty line.
  check(lines.size() == 4 + rows + 3 + 1, "session table line count");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    check(lines[i].size() == SessionLineLength, "session table line not 74 characters");
  }
  check(lines.back().empty(), "session table does not end with an empty line");
}

void checkMailTable(std::string_view table, std::string_view endOfLine) {
  const std::vector<std::string_view> lines = splitLines(table, endOfLine);
  // Title, four header lines, three rows, foot, empty line.
  check(lines.size() == 10, "mail table line count");
  check(lines.front() == MailTitle, "mail table title");
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    check(lines[i].size() == MailLineLength, "mail table line not 76 characters");
  }
  check(lines.back().empty(), "mail table does not end with an empty line");
}

void checkCallTable(std::string_view table, std::string_view endOfLine, std::size_t rows) {
  const std::vector<std::string_view> lines = splitLines(table, endOfLine);
  // Title, four header lines, a row per address with a call, separator,
  // totals, foot, empty line.
  check(lines.size() == 1 + 4 + rows + 3 + 1, "call table line count");
  check(lines.front() == CallTitle, "call table title");
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    check(lines[i].size() == CallLineLength, "call table line not 69 characters");
  }
  check(lines.back().empty(), "call table does not end with an empty line");
}

void checkDailyTable(std::string_view table, std::string_view endOfLine, std::size_t rows) {
  const std::vector<std::string_view> lines = splitLines(table, endOfLine);
  // Title, three header lines, a row per day, separator, totals, foot,
  // empty line.
  check(lines.size() == 1 + 3 + rows + 3 + 1, "daily table line count");
  check(lines.front() == DailyTitle, "daily table title");
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    check(lines[i].size() == DailyLineLength, "daily table line not 76 characters");
  }
  check(lines.back().empty(), "daily table does not end with an empty line");
}

// The body, piece by piece and whole; returns heading and tables.
std::string checkBody(const ReportSettings& settings, const LogStatistics& statistics) {
  const std::string heading = written(
      settings, [&](ReportText* text) { writeReportHeading(text, statistics.periodStart, statistics.periodEnd); });
  const std::vector<std::string_view> headingLines = splitLines(heading, settings.endOfLine);
  check(headingLines.size() == 2, "heading is not two lines");
  // A packet's text has no zero bytes: they are written as blanks.
  std::string periodLine = "Analyzed period: from " + statistics.periodStart + " to " + statistics.periodEnd;
  if (!settings.asciiOutput) std::replace(periodLine.begin(), periodLine.end(), '\0', ' ');
  check(headingLines[1] == periodLine, "period line");

  const std::vector<NodeStats> records = checkedRecords(statistics);
  const std::string sessionTable = written(settings, [&](ReportText* text) { writeSessionTable(text, records); });
  checkSessionTable(sessionTable, settings.endOfLine, recordsWithTraffic(records));
  const std::string mailTable = written(settings, [&](ReportText* text) { writeMailTable(text, statistics.totals); });
  checkMailTable(mailTable, settings.endOfLine);

  const std::string callTable =
      written(settings, [&](ReportText* text) { writeCallTable(text, callsInOrder(statistics.calls)); });
  checkCallTable(callTable, settings.endOfLine, callCount(statistics.calls));
  const std::string dailyTable =
      written(settings, [&](ReportText* text) { writeDailyTable(text, statistics.days.rows); });
  checkDailyTable(dailyTable, settings.endOfLine, statistics.days.rows.size());

  std::string expectedTables;
  for (const char letter : settings.options) {
    if (letter == 'S') expectedTables += sessionTable;
    if (letter == 'M') expectedTables += mailTable;
    if (letter == 'C') expectedTables += callTable;
    if (letter == 'D') expectedTables += dailyTable;
  }
  check(written(settings, [&](ReportText* text) { writeReportTables(text, settings.options, statistics); }) ==
            expectedTables,
        "tables not in the order of the options");
  check(reportBody(settings, statistics) == heading + expectedTables, "report body is not heading and tables");
  return heading + expectedTables;
}

std::uint16_t wordAt(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// A zero-terminated field of at most maxLength bytes with its zero; moves
// *offset behind it.
void checkField(std::string_view packet, std::size_t* offset, std::size_t maxLength, const char* what) {
  const std::size_t end = packet.find('\0', *offset);
  check(end != std::string_view::npos && end - *offset < maxLength, what);
  *offset = end + 1;
}

void checkPacket(std::string_view packet, std::string_view header, std::string_view body) {
  check(header.size() == PacketHeaderSize, "packet header not 58 bytes");
  check(packet.substr(0, PacketHeaderSize) == header, "packet does not start with its header");
  check(packet.size() >= PacketHeaderSize + MessageFixedSize + MessageDateLength + 1 + 3 + 3, "packet too short");
  check(packet.substr(packet.size() - 3) == std::string_view("\0\0\0", 3), "packet does not end with three zero bytes");

  std::size_t offset = PacketHeaderSize;
  check(wordAt(packet, offset + MessageTypeOffset) == MessageType, "message type");
  offset += MessageDateOffset;
  check(packet[offset + MessageDateLength] == '\0' && packet.find('\0', offset) == offset + MessageDateLength,
        "date field not 19 characters and a zero");
  offset += MessageDateLength + 1;
  checkField(packet, &offset, MessageNameMaxLength + 1, "to-name field");
  checkField(packet, &offset, MessageNameMaxLength + 1, "from-name field");
  checkField(packet, &offset, 72, "subject field");
  // The text runs to the message's zero, which is the first of the three.
  check(packet.find('\0', offset) == packet.size() - 3, "message text ends early");
  check(packet.find(body, offset) != std::string_view::npos, "report body not in the message");
}

void checkAsciiReport(ReportSettings settings, const LogStatistics& statistics) {
  settings.asciiOutput = true;
  applyConfigurationDefaults(&settings);
  check(settings.endOfLine == "\r\n", "ASCII line end");
  checkBody(settings, statistics);
}

void checkPacketReport(ReportSettings settings, const LogStatistics& statistics) {
  settings.asciiOutput = false;
  applyConfigurationDefaults(&settings);
  check(settings.endOfLine == "\r", "packet line end");
  const std::string cp437Body = checkBody(settings, statistics);
  // In the report's set (CHARSET): CP437 and CP866 keep the bytes; UTF-8
  // is valid and has one character for each byte.
  const std::string body = reportInCharacterSet(cp437Body, settings.charSet);
  if (settings.charSet == CharacterSet::Utf8) {
    Utf8Check utf8;
    checkUtf8(&utf8, body);
    check(utf8Complete(utf8) && utf8Length(body) == cp437Body.size(), "UTF-8 body is not the CP437 one");
  } else {
    check(body == cp437Body, "a code page's body is not the CP437 one");
  }
  const PacketHeaders headers = buildHeaders(settings, FixedDate, FixedTime, FixedSerial);
  checkPacket(packetBytes(settings, headers, body), packetHeaderBytes(headers.packet), body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(Separator);
  const std::string_view configBytes = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
  const std::string_view logBytes = split == std::string_view::npos ? input : input.substr(split + 1);

  ReportSettings settings;
  for (const std::string& line : modelLines(configBytes)) applyConfigurationLine(line, &settings);

  // The scan as the run makes it, on the fastest engine in as many
  // stretches as help here, and on every engine this machine runs in a
  // few stretches the input chooses, so that the split falls anywhere.
  fillMemoryFile(logBytes);
  const LogStatistics scanned = scanMemoryFile(fastestScanEngine(), LogReadSize, 0);
  const unsigned stretches = 2 + static_cast<unsigned>(size % 4);

  // The same lines one by one, as the tests' plain scan reads them.
  LogStatistics lineByLine;
  std::string firstStamp;
  std::string lastStamp;
  for (const std::string& line : modelWholeLines(logBytes)) {
    plainCountLine(line, &lineByLine);
    std::string stamp;
    if (stampOf(line, &stamp)) {
      if (firstStamp.empty()) firstStamp = stamp;
      lastStamp = stamp;
    }
  }
  const std::vector<NodeStats> expectedRecords = checkedRecords(lineByLine);
  for (const ScanEngine engine : AllScanEngines) {
    if (!scanEngineAvailable(engine)) continue;
    for (const LogStatistics& onEngine :
         {scanMemoryFile(engine, LogReadSize, 1), scanMemoryFile(engine, LogReadSize, stretches)}) {
      check(checkedRecords(onEngine) == expectedRecords, "scan and lines differ in records");
      check(onEngine.totals == lineByLine.totals, "scan and lines differ in totals");
      check(callsInOrder(onEngine.calls) == callsInOrder(lineByLine.calls), "scan and lines differ in calls");
      check(onEngine.periodStart == firstStamp && onEngine.periodEnd == lastStamp, "period stamps");
    }
  }
  check(checkedRecords(scanned) == expectedRecords && scanned.totals == lineByLine.totals,
        "the run's own scan differs from the lines");

  checkAsciiReport(settings, scanned);
  checkPacketReport(settings, scanned);
  return 0;
}
