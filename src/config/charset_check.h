// --check on the report's character set: a CHARSET value that names none
// of the three sets, and configuration text the chosen set cannot show.
#pragma once
#include <string_view>

#include "config/config.h"
#include "text/text.h"

// The finding for a CHARSET line whose value (as written) names no set,
// with the three that it may name; empty when it names one.
Text characterSetValueFinding(std::string_view value);

// The finding for a configuration text (the keyword's value, in the
// configuration's text set) that holds characters the report's set
// cannot show: the keyword, the set, those characters each once, and the
// sets that would keep them. Empty when the report's set shows them all.
Text unshownTextFinding(std::string_view keyword, std::string_view text, const ReportSettings& settings);
