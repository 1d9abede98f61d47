// Packet mode of the output stage: the packet written under a temporary
// ".VQL" name created exclusively, then renamed, never replacing, to a
// ".PKT" name no file has.
#pragma once

// Creates, writes, closes and renames the packet; bounded retries, after
// which the run ends through the I/O error report naming what is left.
void writePacketReport();
