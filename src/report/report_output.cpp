#include "report/report_output.h"

#include <cassert>
#include <string>

#include "run/config.h"

ReportOutput reportOutput;

void writeReportBytes(std::string_view bytes) {
  if (reportOutput.memory != nullptr) {
    reportOutput.memory->append(bytes);
    return;
  }
  assert(reportOutput.file != nullptr && "report written with no output open");
  if (reportOutput.file != nullptr) {
    writeOutputFile(reportOutput.file, bytes);
  }
}

void writeReportLine(std::string_view text) {
  // One write per line: the file is unbuffered, and a line and its end
  // reach the file together or the run ends at that line.
  std::string line;
  line.reserve(text.size() + EndOfLine.size());
  line.append(text);
  line.append(EndOfLine);
  writeReportBytes(line);
}
