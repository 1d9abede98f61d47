#include "report/report_body.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/address.h"
#include "console/console.h"
#include "platform/platform.h"
#include "report/traffic_bar.h"
#include "text/picture.h"
#include "text/text.h"

namespace {

// CP437 vertical rule, the one box-drawing byte the rows need.
constexpr char Vertical = '\xB3';

constexpr std::string_view SessionCountPicture = "######";
constexpr std::string_view AveragePicture = "#######";
constexpr std::string_view MailCountPicture = "####";
constexpr std::string_view CallCountPicture = "#########";
// The last comma is the decimal mark: bytes / 1000 print as the byte count
// with comma grouping.
constexpr std::string_view BytesPicture = "###,###,###,###";

constexpr std::uint8_t AddressWidth = 23;
constexpr std::uint8_t ByteCellWidth = 15;

// The fixed table lines are spelled below as they look; each box-drawing
// character becomes its one CP437 byte here. Only the eleven characters of
// the tables occur; anything else in the literals is ASCII.
Text boxText(std::string_view utf8) {
  struct Box {
    unsigned char lastUtf8Byte;  // U+25xx is E2 94 xx in UTF-8
    char cp437;
  };
  static constexpr Box Boxes[] = {
      {0x80, '\xC4'},  // ─
      {0x82, '\xB3'},  // │
      {0x8C, '\xDA'},  // ┌
      {0x90, '\xBF'},  // ┐
      {0x94, '\xC0'},  // └
      {0x98, '\xD9'},  // ┘
      {0x9C, '\xC3'},  // ├
      {0xA4, '\xB4'},  // ┤
      {0xAC, '\xC2'},  // ┬
      {0xB4, '\xC1'},  // ┴
      {0xBC, '\xC5'},  // ┼
  };
  Text result;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      result += utf8[i];
      continue;
    }
    assert(i + 2 < utf8.size() && byte == 0xE2 && static_cast<unsigned char>(utf8[i + 1]) == 0x94);
    const auto last = static_cast<unsigned char>(utf8[i + 2]);
    for (const Box& box : Boxes) {
      if (box.lastUtf8Byte == last) {
        result += box.cp437;
        break;
      }
    }
    i += 2;
  }
  return result;
}

void writeBoxLine(ReportText* text, std::string_view utf8) { appendReportLine(text, boxText(utf8)); }

// Bytes per second over both directions, rounded half away from zero; 0
// when no transfer time was recorded. Real arithmetic, so no sum can wrap.
double averageRate(std::int64_t sent, std::int64_t received, std::int64_t seconds) {
  if (seconds == 0) return 0;
  return std::round((static_cast<double>(sent) + static_cast<double>(received)) / static_cast<double>(seconds));
}

Text bytesPicture(std::int64_t bytes) { return formatPicture(BytesPicture, static_cast<double>(bytes) / 1000.0); }

// A row's byte cell: blank for nothing, the plain number below 1000 (the
// picture would show "0,999"), the grouped picture from 1000 on.
Text rowByteCell(std::int64_t bytes) {
  if (bytes == 0) return repeatChar(' ', ByteCellWidth);
  if (bytes < 1000) return padLeftBlanks(longLongToText(bytes), ByteCellWidth);
  return bytesPicture(bytes);
}

// The totals' byte cell has no plain form: 500 shows as "0,500".
Text totalsByteCell(std::int64_t bytes) {
  if (bytes == 0) return repeatChar(' ', ByteCellWidth);
  return bytesPicture(bytes);
}

bool hasTraffic(const NodeStats& record) { return saturatingAdd(record.bytesSent, record.bytesReceived) > 0; }

// Sessions, rcvd, sent and CPS cells with their rules, from the first
// digit of the sessions cell to the closing rule.
Text countCells(std::int64_t sessions, const Text& receivedCell, const Text& sentCell, double average) {
  Text cells = formatPicture(SessionCountPicture, static_cast<double>(sessions));
  cells += "  ";
  cells += Vertical;
  cells += receivedCell;
  cells += Vertical;
  cells += sentCell;
  cells += Vertical;
  cells += formatPicture(AveragePicture, average);
  cells += Vertical;
  return cells;
}

// Held at the int64 limit rather than wrapped (saturatingAdd): a sum that
// large is far beyond every picture, which then shows its overflow form.
struct SessionSums {
  std::int64_t sessions = 0;
  std::int64_t bytesSent = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t transferSeconds = 0;
};

void writeTotalsRow(ReportText* text, const SessionSums& sums) {
  Text line = boxText("│>               Totals:│");
  line += countCells(sums.sessions, totalsByteCell(sums.bytesReceived), totalsByteCell(sums.bytesSent),
                     averageRate(sums.bytesSent, sums.bytesReceived, sums.transferSeconds));
  appendReportLine(text, line);
}

void writeMailRow(ReportText* text, std::string_view label, std::int64_t sentCount, std::int64_t sentBytes,
                  std::int64_t receivedCount, std::int64_t receivedBytes) {
  const auto group = [](std::int64_t count, std::int64_t bytes) {
    Text cells = formatPicture(MailCountPicture, static_cast<double>(count));
    cells += ' ';
    cells += Vertical;
    cells += bytesPicture(bytes);
    cells += Vertical;
    return cells;
  };
  Text line = boxText(label);
  line += group(saturatingAdd(sentCount, receivedCount), saturatingAdd(sentBytes, receivedBytes));
  line += group(sentCount, sentBytes);
  line += group(receivedCount, receivedBytes);
  appendReportLine(text, line);
}

// A call-table count cell: the count, a blank, the rule.
Text callCell(std::int64_t count) {
  Text cell = formatPicture(CallCountPicture, static_cast<double>(count));
  cell += ' ';
  cell += Vertical;
  return cell;
}

Text callCells(const CallCounts& counts) {
  return callCell(counts.incomingOk) + callCell(counts.incomingFailed) + callCell(counts.outgoingOk) +
         callCell(counts.outgoingFailed);
}

// A row of the daily or the hourly table: the 8-character label cell
// (" 07 Dec ", " 00:00  ") and its counts.
struct TrafficRow {
  Text label;
  std::int64_t sessions = 0;
  std::int64_t bytesReceived = 0;
  std::int64_t bytesSent = 0;
};

// The daily table's layout, the hourly table's too: title, header with
// the label column's heading, one row per label, the bars scaled to the
// busiest row, totals row, foot, empty line.
void writeTrafficTable(ReportText* text, std::string_view title, std::string_view heading,
                       std::span<const TrafficRow> rows) {
  appendReportLine(text, title);
  writeBoxLine(text, "┌────────┬────────┬───────────────┬───────────────┬────────────────────────┐");
  writeBoxLine(text, heading);
  writeBoxLine(text, "├────────┼────────┼───────────────┼───────────────┼────────────────────────┤");
  // A negative count is a damaged log line's doing: the row shows it as
  // nothing, in its cells, its bar and the totals alike.
  const auto shown = [](std::int64_t bytes) { return bytes > 0 ? bytes : std::int64_t{0}; };
  // Both directions of a row in full: two int64 maxima still fit.
  const auto carried = [&shown](const TrafficRow& row) {
    return static_cast<std::uint64_t>(shown(row.bytesReceived)) + static_cast<std::uint64_t>(shown(row.bytesSent));
  };
  std::uint64_t busiest = 0;
  for (const TrafficRow& row : rows) busiest = std::max(busiest, carried(row));
  std::int64_t sessions = 0;
  std::int64_t received = 0;
  std::int64_t sent = 0;
  for (const TrafficRow& row : rows) {
    Text line;
    line += Vertical;
    line += row.label;
    line += Vertical;
    line += formatPicture(SessionCountPicture, static_cast<double>(row.sessions));
    line += "  ";
    line += Vertical;
    line += rowByteCell(shown(row.bytesReceived));
    line += Vertical;
    line += rowByteCell(shown(row.bytesSent));
    line += Vertical;
    line += trafficBar(trafficBarHalfCells(carried(row), busiest));
    line += Vertical;
    appendReportLine(text, line);
    sessions = saturatingAdd(sessions, row.sessions);
    received = saturatingAdd(received, shown(row.bytesReceived));
    sent = saturatingAdd(sent, shown(row.bytesSent));
  }
  writeBoxLine(text, "├────────┼────────┼───────────────┼───────────────┼────────────────────────┤");
  Text totals = boxText("│ Totals:│");
  totals += formatPicture(SessionCountPicture, static_cast<double>(sessions));
  totals += "  ";
  totals += Vertical;
  totals += totalsByteCell(received);
  totals += Vertical;
  totals += totalsByteCell(sent);
  totals += Vertical;
  totals += repeatChar(' ', TrafficBarCells);
  totals += Vertical;
  appendReportLine(text, totals);
  writeBoxLine(text, "└────────┴────────┴───────────────┴───────────────┴────────────────────────┘");
  appendReportLine(text, "");
}

}  // namespace

void writeReportHeading(ReportText* text, const Text& periodStart, const Text& periodEnd) {
  Text product = "Vorquel. ";
  product += NoticeText;
  product += ". v";
  product += versionText();
  product += " (";
  product += PlatformLabel;
  product += ")";
  appendReportLine(text, product);
  appendReportLine(text, "Analyzed period: from " + periodStart + " to " + periodEnd);
}

void writeReportTables(ReportText* text, std::string_view options, const LogStatistics& statistics) {
  for (const char letter : options) {
    if (TableLetters.find(letter) == std::string_view::npos) continue;  // selects no table
    if (letter == 'S') writeSessionTable(text, nodesInOrder(statistics.nodes));
    if (letter == 'M') writeMailTable(text, statistics.totals);
    if (letter == 'C') writeCallTable(text, callsInOrder(statistics.calls));
    if (letter == DailyTableLetter) writeDailyTable(text, statistics.days.rows);
    if (letter == HourlyTableLetter) writeHourlyTable(text, statistics.hours);
  }
}

std::string reportBody(const ReportSettings& settings, const LogStatistics& statistics) {
  ReportText text = reportTextFor(settings);
  // Room for every row at once: tens of thousands of rows would otherwise
  // copy the text over and over as it grows. A table row is 75 bytes and
  // its line end; the heading, the mail table and the boxes fit in the
  // rest.
  constexpr std::size_t RowRoom = 80;
  constexpr std::size_t OtherRoom = 8192;
  text.bytes.reserve(OtherRoom + RowRoom * (nodeCount(statistics.nodes) + callCount(statistics.calls) +
                                            statistics.days.rows.size() + HoursOfDay));
  adviseHugePages(text.bytes.data(), text.bytes.capacity());
  writeReportHeading(&text, statistics.periodStart, statistics.periodEnd);
  writeReportTables(&text, settings.options, statistics);
  return std::move(text.bytes);
}

void writeSessionTable(ReportText* text, std::span<const NodeStats> records) {
  writeBoxLine(text, "┌───────────────────────┬────────┬───────────────────────────────┬───────┐");
  writeBoxLine(text, "│        Address        │Sessions│        Transfer, bytes        │Average│");
  writeBoxLine(text, "│                       │        ├───── rcvd ────┬──── sent ─────┤  CPS  │");
  writeBoxLine(text, "├───────────────────────┼────────┼───────────────┼───────────────┼───────┤");
  SessionSums sums;
  for (const NodeStats& record : records) {
    writeSessionRow(text, record);
    if (hasTraffic(record)) {
      // The stored values, negatives included: only the row shows them as 0.
      sums.sessions = saturatingAdd(sums.sessions, record.sessions);
      sums.bytesSent = saturatingAdd(sums.bytesSent, record.bytesSent);
      sums.bytesReceived = saturatingAdd(sums.bytesReceived, record.bytesReceived);
      sums.transferSeconds = saturatingAdd(sums.transferSeconds, record.transferSeconds);
    }
  }
  writeBoxLine(text, "├───────────────────────┼────────┼───────────────┼───────────────┼───────┤");
  writeTotalsRow(text, sums);
  writeBoxLine(text, "└───────────────────────┴────────┴───────────────┴───────────────┴───────┘");
  appendReportLine(text, "");
}

void writeSessionRow(ReportText* text, const NodeStats& record) {
  if (!hasTraffic(record)) return;
  // A negative counter is a damaged log line's doing; the row shows it as
  // nothing and leaves it out of the average.
  const std::int64_t sent = record.bytesSent > 0 ? record.bytesSent : 0;
  const std::int64_t received = record.bytesReceived > 0 ? record.bytesReceived : 0;
  Text line;
  line += Vertical;
  line += padRightBlanks(fullAddressText(record.zone, record.net, record.node, record.point), AddressWidth);
  line += Vertical;
  line += countCells(record.sessions, rowByteCell(received), rowByteCell(sent),
                     averageRate(sent, received, record.transferSeconds));
  appendReportLine(text, line);
}

void writeMailTable(ReportText* text, const TrafficTotals& totals) {
  appendReportLine(text, "*Mail* transfer");
  writeBoxLine(text, "┌────────┬─────────────────────┬─────────────────────┬─────────────────────┐");
  // "Recieved" stays as spelled: it is part of the report's format.
  writeBoxLine(text, "│        │        Total        │        Sent         │       Recieved      │");
  writeBoxLine(text, "│        ├─qty─┬──── bytes ────┼─qty─┬──── bytes ────┼─qty─┬──── bytes ────┤");
  writeBoxLine(text, "├────────┼─────┼───────────────┼─────┼───────────────┼─────┼───────────────┤");
  const TrafficTotals& t = totals;
  writeMailRow(text, "│   Mail:│", t.mailSentCount, t.mailSentBytes, t.mailReceivedCount, t.mailReceivedBytes);
  writeMailRow(text, "│Arcmail:│", t.arcmailSentCount, t.arcmailSentBytes, t.arcmailReceivedCount,
               t.arcmailReceivedBytes);
  writeMailRow(text, "│  Files:│", t.filesSentCount, t.filesSentBytes, t.filesReceivedCount, t.filesReceivedBytes);
  writeBoxLine(text, "└────────┴─────┴───────────────┴─────┴───────────────┴─────┴───────────────┘");
  appendReportLine(text, "");
}

void writeCallTable(ReportText* text, std::span<const CallRow> rows) {
  appendReportLine(text, "*Call* outcomes");
  writeBoxLine(text, "┌───────────────────────┬─────────────────────┬─────────────────────┐");
  writeBoxLine(text, "│        Address        │      Incoming       │      Outgoing       │");
  writeBoxLine(text, "│                       ├──── OK ──┬─ failed ─┼──── OK ──┬─ failed ─┤");
  writeBoxLine(text, "├───────────────────────┼──────────┼──────────┼──────────┼──────────┤");
  CallCounts sums;
  for (const CallRow& row : rows) {
    const CallCounts& c = row.counts;
    if (c.incomingOk <= 0 && c.incomingFailed <= 0 && c.outgoingOk <= 0 && c.outgoingFailed <= 0) {
      continue;
    }
    const FidoAddress& a = row.address;
    Text line;
    line += Vertical;
    line += padRightBlanks(fullAddressText(a.zone, a.net, a.node, a.point), AddressWidth);
    line += Vertical;
    line += callCells(c);
    appendReportLine(text, line);
    sums.incomingOk = saturatingAdd(sums.incomingOk, c.incomingOk);
    sums.incomingFailed = saturatingAdd(sums.incomingFailed, c.incomingFailed);
    sums.outgoingOk = saturatingAdd(sums.outgoingOk, c.outgoingOk);
    sums.outgoingFailed = saturatingAdd(sums.outgoingFailed, c.outgoingFailed);
  }
  writeBoxLine(text, "├───────────────────────┼──────────┼──────────┼──────────┼──────────┤");
  appendReportLine(text, boxText("│>               Totals:│") + callCells(sums));
  writeBoxLine(text, "└───────────────────────┴──────────┴──────────┴──────────┴──────────┘");
  appendReportLine(text, "");
}

void writeDailyTable(ReportText* text, std::span<const DayTraffic> days) {
  std::vector<TrafficRow> rows;
  rows.reserve(days.size());
  for (const DayTraffic& day : days) {
    rows.push_back(TrafficRow{.label = " " + day.day + " ",
                              .sessions = day.sessions,
                              .bytesReceived = day.bytesReceived,
                              .bytesSent = day.bytesSent});
  }
  writeTrafficTable(text, "*Daily* traffic",
                    "│  Day   │Sessions│  rcvd, bytes  │  sent, bytes  │        Traffic         │", rows);
}

void writeHourlyTable(ReportText* text, const HourTable& hours) {
  std::vector<TrafficRow> rows;
  rows.reserve(HoursOfDay);
  for (std::size_t hour = 0; hour < HoursOfDay; ++hour) {
    const HourTraffic& h = hours.hours[hour];
    Text label = " ";
    label += padLeft(longToText(static_cast<std::int32_t>(hour)), '0', 2);
    label += ":00  ";
    rows.push_back(
        TrafficRow{.label = label, .sessions = h.sessions, .bytesReceived = h.bytesReceived, .bytesSent = h.bytesSent});
  }
  writeTrafficTable(text, "*Hourly* traffic",
                    "│  Hour  │Sessions│  rcvd, bytes  │  sent, bytes  │        Traffic         │", rows);
}
