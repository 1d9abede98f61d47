// The report body: heading, session, mail-transfer, call and daily tables, in CP437
// with box-drawing characters; the whole ASCII report, or the message text
// of the packet. Every line ends with the text's line end.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "analysis/day_traffic.h"
#include "analysis/hour_traffic.h"
#include "analysis/log_statistics.h"
#include "analysis/node_list.h"
#include "config/config.h"
#include "report/report_text.h"

// Heading and the tables the options name: the ASCII report's bytes, and
// the part of a packet's message that the report is.
std::string reportBody(const ReportSettings& settings, const LogStatistics& statistics);

// Product line and period line.
void writeReportHeading(ReportText* text, const Text& periodStart, const Text& periodEnd);
// The tables the options name, in their order (S, M, C, D, H; other
// letters write nothing).
void writeReportTables(ReportText* text, std::string_view options, const LogStatistics& statistics);
// Header, one row per record with traffic (records in report order),
// totals row, foot, empty line.
void writeSessionTable(ReportText* text, std::span<const NodeStats> records);
// The record's row, or nothing when bytesSent + bytesReceived <= 0.
void writeSessionRow(ReportText* text, const NodeStats& record);
// Title, header, Mail/Arcmail/Files rows, foot, empty line.
void writeMailTable(ReportText* text, const TrafficTotals& totals);
// Title, header, one row per address with a call (rows in report order),
// totals row, foot, empty line.
void writeCallTable(ReportText* text, std::span<const CallRow> rows);
// Title, header, one row per day (days in the order given), totals row,
// foot, empty line.
void writeDailyTable(ReportText* text, std::span<const DayTraffic> days);
// Title, header, one row per hour of day, 00:00 to 23:00, totals row,
// foot, empty line: the daily table's cells, bars and totals.
void writeHourlyTable(ReportText* text, const HourTable& hours);
