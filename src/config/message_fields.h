// What the packed message makes of the configuration's texts: the limits
// of its text fields and of the origin line, and the texts as the packet
// holds them. The packet writer writes these, and --check names what they
// cut, so the two agree.
#pragma once
#include <cstddef>
#include <string_view>

#include "config/config.h"
#include "text/text.h"

// The fields' lengths in characters: a name 35, the subject 50 (FTS-0001
// leaves it 71, the message's readers show 50), the area tag 30.
inline constexpr std::size_t MessageNameMaxLength = 35;
inline constexpr std::size_t MessageSubjectMaxLength = 50;
inline constexpr std::size_t MessageAreaTagMaxLength = 30;
// The bytes each text field may hold before its zero (FTS-0001: 36 for a
// name, 72 for the subject, the zero included); the lengths above are in
// characters, which in UTF-8 may take more bytes.
inline constexpr std::size_t MessageNameMaxBytes = 35;
inline constexpr std::size_t MessageSubjectMaxBytes = 71;
// FTS-0004: an origin line of at most 79 characters.
inline constexpr std::size_t OriginLineMaxLength = 79;

// A configuration text (in the configuration's text set) in the report's
// set, one '?' for each character that set cannot show.
Text reportTextOf(const ReportSettings& settings, std::string_view text);

// A text field of the packet: the first maxCharacters characters of the
// configuration text in the report's set, and in UTF-8 then at most
// maxBytes bytes, ending at a character's end (the packed header has room
// for that many bytes before each field's zero).
Text packetFieldOf(const ReportSettings& settings, std::string_view text, std::size_t maxCharacters,
                   std::size_t maxBytes);

// The message's to-name, from-name, subject and area tag as the packed
// message holds them: netmail goes to the SYSOP, echomail to "All"; no
// FROMNAME is "voQL".
Text messageToName(const ReportSettings& settings);
Text messageFromName(const ReportSettings& settings);
Text messageSubject(const ReportSettings& settings);
Text messageAreaTag(const ReportSettings& settings);

// The origin line, " * Origin: ORIGIN (address)", in the report's set,
// without its line end.
Text originLineOf(const ReportSettings& settings);
