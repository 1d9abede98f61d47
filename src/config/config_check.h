// --check: what a run would make of a configuration file, said line by
// line before cron runs it. The run itself ignores unknown lines, cuts
// long values and follows the repeat rules without a word; this names
// each such line, and what the run would meet on disk.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "text/text.h"

struct ConfigurationFinding {
  std::uint64_t line = 0;  // 1-based line of the file; 0: the file as a whole
  Text text;
  bool isNote = false;  // what the check saw, no fault: not counted
};

// Takes each finding as soon as it is found.
using FindingSink = std::function<void(const ConfigurationFinding&)>;

// Gives the findings for the configuration at path (as typed) to found,
// one by one as they are found, and returns how many there were (notes
// not counted): its lines in order, then the missing or invalid values,
// the log that cannot be read, a PKTPATH that cannot take the report, an
// ASCII report that would replace the log or the configuration, and each
// further argument of the command line. Keeps nothing of a finding once
// given, and of a line what a run keeps, so any file is checked in the
// same memory. Reads the file as a run does and writes nothing; the log
// it only opens to see that it can be, and a FIFO or character device not
// even that (a note says what it is). Ends the run through
// fatalExitOnStandardError with code 2 when the file cannot be opened.
std::uint64_t checkConfiguration(std::string_view path, std::span<const std::string_view> furtherArguments,
                                 const FindingSink& found);

// "path:line: text", or "path: text" for the file as a whole; a note's
// text begins with "note: ".
Text findingLine(std::string_view path, const ConfigurationFinding& finding);

// The keyword a first word that selects none most likely meant (upperWord
// is upper-cased): one it abbreviates or that it starts with, else the
// nearest by letters inserted, left out, changed or swapped, when that is
// near enough; empty when none is.
std::string_view likelyKeyword(std::string_view upperWord);
