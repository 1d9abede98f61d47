// --check: what a run would make of a configuration file, said line by
// line before cron runs it. The run itself ignores unknown lines, cuts
// long values and follows the repeat rules without a word; this names
// each such line, and what the run would meet on disk.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text/text.h"

struct ConfigurationFinding {
  std::uint32_t line = 0;  // 1-based line of the file; 0: the file as a whole
  Text text;
};

// The findings for the configuration at path (as typed): its lines in
// order, then the missing or invalid values, the log that cannot be read,
// a PKTPATH that cannot take the report, an ASCII report that would
// replace the log or the configuration, and each further argument of the
// command line. Reads the file as a run does; opens the log only to see
// that it can be, writes nothing. Ends the run through fatalExit with code
// 2 when the file cannot be opened.
std::vector<ConfigurationFinding> checkConfiguration(
    std::string_view path, std::span<const std::string_view> furtherArguments);

// "path:line: text", or "path: text" for the file as a whole.
Text findingLine(std::string_view path, const ConfigurationFinding& finding);

// The keyword a first word that selects none most likely meant (upperWord
// is upper-cased): one it abbreviates or that it starts with, else the
// nearest by letters inserted, left out, changed or swapped, when that is
// near enough; empty when none is.
std::string_view likelyKeyword(std::string_view upperWord);
