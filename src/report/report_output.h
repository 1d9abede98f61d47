// Where the report's bytes go: the open output file, or a memory buffer
// (tests, fuzzing). Exactly one of the two is set while a report is written.
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"

struct ReportOutput {
  OutputFile* file = nullptr;
  std::string* memory = nullptr;
};
extern ReportOutput reportOutput;

// Writes the bytes unchanged; a failed file write ends the run through the
// I/O error report.
void writeReportBytes(std::string_view bytes);
// Writes the text followed by EndOfLine.
void writeReportLine(std::string_view text);
