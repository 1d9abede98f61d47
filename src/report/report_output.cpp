#include "report/report_output.h"

#include <algorithm>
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
  // A packed message's text ends at its first zero byte (FTS-0001): a zero
  // inside a line (a damaged log's stamp, a configuration value) would cut
  // the message short and leave the rest of the packet unreadable. In a
  // packet it is written as a blank; the ASCII report keeps the bytes.
  if (!reportSettings.asciiOutput) std::replace(line.begin(), line.end(), '\0', ' ');
  line.append(EndOfLine);
  writeReportBytes(line);
}
