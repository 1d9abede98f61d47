// The report in its character set (CHARSET): the body is made in CP437,
// as its tables are drawn, and configuration text is kept as written;
// both are turned into the report's set here, once the scan is done, so
// the scan never meets the set.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "config/config.h"
#include "config/message_fields.h"
#include "text/code_page.h"
#include "text/text.h"

// The body (heading and tables, CP437) in the set: as it is for CP437 and
// CP866, whose rules and blocks are the same bytes; each character as its
// Unicode character for UTF-8, bytes below 0x80 as they are.
std::string reportInCharacterSet(std::string body, CharacterSet set);

// reportTextOf and packetFieldOf: config/message_fields.h.

// The CHRS kludge's text (FTS-5003) for the set: "CHRS: CP437 2",
// "CHRS: CP866 2" or "CHRS: UTF-8 4".
Text charsetKludge(CharacterSet set);
