// The report's bytes as they are made: the heading and tables (and, in a
// packet, the message around them) are appended here, then written to the
// output file in a few large writes.
#pragma once
#include <string>
#include <string_view>

#include "config/config.h"
#include "text/text.h"

struct ReportText {
  std::string bytes;
  Text endOfLine;  // CR LF in ASCII mode, CR in packet mode
  // A packed message's text ends at its first zero byte (FTS-0001): a zero
  // inside a line (a damaged log's stamp, a configuration value) would cut
  // the message short and leave the rest of the packet unreadable. In a
  // packet it is written as a blank; the ASCII report keeps the bytes.
  bool zerosAsBlanks = false;
};

// An empty text with the line end and zero rule of the settings' mode.
ReportText reportTextFor(const ReportSettings& settings);

// Appends the bytes unchanged.
void appendReportBytes(ReportText* text, std::string_view bytes);
// Appends the line (zero bytes as blanks where the text says so) and the
// line end.
void appendReportLine(ReportText* text, std::string_view line);
