// --check on what the packet and the file's text set make of the
// configuration's texts: a text the report's set cannot show, a field the
// packed message cuts (by the limits it really has), an origin line past
// FTS-0004's 79 characters, a netmail to nobody, and text read in another
// set than the sysop likely meant. Findings that only the whole file
// settles, each on the line it is about, or on line 0 for the file.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "config/config.h"
#include "config/config_check.h"
#include "config/keyword_table.h"

// Which line gave each keyword's value (0: none did), and its characters
// as written, before the setting's or the packet's cut; whether SUBJECT
// and ORIGIN gave a value (else the run makes one of other lines).
struct GivenValues {
  std::array<std::uint64_t, KeywordRules.size()> lines{};
  std::array<std::size_t, KeywordRules.size()> characters{};
  bool subject = false;
  bool origin = false;
};

using Findings = std::vector<ConfigurationFinding>;

// The texts a packet carries (settings: the run's, defaults made), each in
// the report's character set: those it cannot show become "?".
void checkShownText(const ReportSettings& settings, const GivenValues& given, Findings* out);
// What the packed message cuts of the texts, and what arrives; the origin
// line beyond 79 characters; a netmail without SYSOP.
void checkPacketTexts(const ReportSettings& settings, const GivenValues& given, Findings* out);
// A file UTF-8 but for a byte (so all of it is read in a code page), and
// a file in a code page whose CHARSET does not say which, once all its
// lines are read.
void checkTextSet(const ReportSettings& settings, const ConfigurationReader& file, Findings* out);
