// Packet mode of the output stage: the packet written under a temporary
// ".VQL" name created exclusively, then renamed, never replacing, to a
// ".PKT" name no file has.
#pragma once
#include <string_view>

#include "config/config.h"
#include "text/text.h"

// Creates, writes, closes and renames the packet holding the report body
// (made with the packet's line end, in the report's character set) and
// returns its ".PKT" name; its MSGID serial is messageSerial of the
// clock's seconds and the message's messageSerialBytes. Bounded retries, after which the run ends
// through the I/O error report naming what is left.
Text writePacketReport(const ReportSettings& settings, std::string_view body);
