#include "report/output_sequence.h"

#include "platform/platform.h"
#include "report/packet_output.h"
#include "report/report_body.h"
#include "report/report_charset.h"
#include "console/console.h"

namespace {

// The ASCII report replaces the previous report of the same configuration,
// but never a file the run has read (LOGFILE week.VQL, or a configuration
// named week.VQL): that ends the run before anything is written. So does a
// name that cannot be created, with the system's reason. Returns the name.
Text writeAsciiReport(const ReportSettings& settings, std::string_view body) {
  const Text name = asciiReportName(settings.packetPath, settings.configurationPath);
  if (const Text clash = reportReplacesInput(settings); !clash.empty()) {
    fatalExit(clash, ExitReportIsAnInput);
  }
  OutputFile file;
  int osError = 0;
  if (!createOutputFile(name, CreateMode::Replace, &file, &osError)) {
    ioErrorReport(IoOperation::Create, name, osError);
  }
  writeOutputFile(&file, body);
  closeOutputFile(&file);
  return name;
}

}  // namespace

Text packetFileName(std::string_view packetPath, std::uint32_t seconds, std::string_view extension) {
  Text name(packetPath);
  name += hexLong(seconds);
  name += extension;
  return name;
}

Text writeReport(const ReportSettings& settings, const LogStatistics& statistics) {
  consoleWrite("  Output type: ");
  consoleWrite(settings.asciiOutput ? "ASCII" : ".PKT");
  consoleEndLine();
  const std::string body = reportInCharacterSet(reportBody(settings, statistics), settings.charSet);
  return settings.asciiOutput ? writeAsciiReport(settings, body) : writePacketReport(settings, body);
}
