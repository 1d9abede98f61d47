// The last stage of a run: the output mode line and the output file in
// packetPath (ASCII report, or a packet written under a temporary name and
// renamed to a .PKT name no file has).
#pragma once
#include <cstdint>
#include <string_view>

#include "analysis/log_statistics.h"
#include "config/config.h"
#include "text/text.h"

// The output names are never cut, even past 255 characters: a cut name
// would lose the file name or put the file into another directory. The
// ASCII report's name is asciiReportName (config/config.h).
// packetPath + hexLong(seconds) + extension (".VQL" or ".PKT").
Text packetFileName(std::string_view packetPath, std::uint32_t seconds, std::string_view extension);

// Writes the report of the statistics as the settings say and returns the
// name of the file it is in, as built from packetPath (the ASCII report,
// or the packet's final ".PKT" name).
Text writeReport(const ReportSettings& settings, const LogStatistics& statistics);
