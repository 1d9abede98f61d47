/*
 * Collects the report in memory: the settings fix line end and zero rule once, and each later
 * append follows them.
 */
#include "report/report_text.h"

ReportText reportTextFor(const ReportSettings& settings) {
  return ReportText{.bytes = {}, .endOfLine = settings.endOfLine, .zerosAsBlanks = !settings.asciiOutput};
}

void appendReportBytes(ReportText* text, std::string_view bytes) { text->bytes.append(bytes); }

void appendReportLine(ReportText* text, std::string_view line) {
  // Only the new line is scanned; bytes appended raw earlier keep their zeros.
  const std::size_t start = text->bytes.size();
  text->bytes.append(line);
  if (text->zerosAsBlanks) {
    for (std::size_t i = start; i < text->bytes.size(); ++i) {
      if (text->bytes[i] == '\0') text->bytes[i] = ' ';
    }
  }
  text->bytes.append(text->endOfLine);
}
