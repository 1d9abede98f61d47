// The report body: heading, session table and mail-transfer table, in CP437
// with box-drawing characters; the whole ASCII report, or the message text
// of the packet. Writes lines to reportOutput, each ending with EndOfLine.
#pragma once
#include "analysis/node_list.h"

// Product line and period line.
void writeReportHeading();
// The tables named by reportSettings.options, in its order (S, M; other
// letters write nothing).
void writeReportTables();
// Header, one row per record with traffic, totals row, foot, empty line.
void writeSessionTable();
// The record's row, or nothing when bytesSent + bytesReceived <= 0.
void writeSessionRow(const NodeStats& record);
// Title, header, Mail/Arcmail/Files rows, foot, empty line.
void writeMailTable();
