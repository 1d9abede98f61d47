// The FidoNet type 2+ packet (FTS-0001, FSC-0039, FSC-0048) holding one
// packed message with the report as its text (FTS-0004, FTS-0009,
// FTS-4001, FSC-0046, FTS-5003). All numbers 16-bit little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/platform.h"
#include "report/packet_format.h"
#include "report/report_text.h"
#include "text/text.h"

struct PacketHeader {
  std::uint16_t origNode = 0, destNode = 0;
  std::uint16_t year = 0, month = 0, day = 0;  // month 0..11
  std::uint16_t hour = 0, minute = 0, second = 0;
  std::uint16_t baud = 0;
  std::uint16_t origNet = 0, destNet = 0;
  Text password;  // always empty, at most 8
  std::uint16_t origZone = 0, destZone = 0;
  std::uint16_t origPoint = 0, destPoint = 0;
};

struct MessageHeader {
  std::uint16_t origNode = 0, destNode = 0;
  std::uint16_t origNet = 0, destNet = 0;
  std::uint16_t attribute = 0;  // 0x0101 netmail (Private, Local), 0 echomail
  std::uint16_t cost = 0;
  Text dateText;  // at most 19
  // The texts in the report's character set: at most 35, 35, 50 and 30
  // characters, the names at most 35 bytes and the subject 71.
  Text toName;
  Text fromName;
  Text subject;
  Text areaTag;
};

// Both headers and the MSGID serial of one report.
struct PacketHeaders {
  PacketHeader packet;
  MessageHeader message;
  std::uint32_t serial = 0;
};

// The MSGID serial of a message: the clock's seconds XOR the CRC-32 of
// what messageSerialBytes gives. The seconds alone gave two different
// reports made in one second the same MSGID, and so did the tables alone
// for a netmail and an echomail, two areas, two subjects or two sets of
// one log: a tosser's dupe check dropped the second. The same message made
// twice in one second keeps one MSGID, as a true duplicate should.
std::uint32_t messageSerial(std::uint32_t seconds, std::string_view coveredBytes);
// What the serial covers, as the packed message holds it: the to-name,
// from-name and subject fields, each with its 0x00, then the whole message
// text but the MSGID line (AREA line, FMPT and TOPT, PID, CHRS, the body,
// tear line, origin line, SEEN-BY line), up to the message's closing 0x00,
// which it leaves out. The headers' serial is not read.
std::string messageSerialBytes(const ReportSettings& settings, const PacketHeaders& headers, std::string_view body);

// Both headers from the settings, the clock reading and the serial.
PacketHeaders buildHeaders(const ReportSettings& settings, const LocalDate& date, const LocalTime& time,
                           std::uint32_t serial);
// The 58 bytes of the packet header.
std::string packetHeaderBytes(const PacketHeader& header);
// Fixed fields and the four zero-terminated texts of the packed message,
// plus the AREA line (ended by endOfLine) for echomail.
std::string messageHeaderText(const MessageHeader& header, bool isNetmail, std::string_view endOfLine);

// Message header, MSGID, FMPT/TOPT (netmail points), PID, CHRS.
void writeMessageStart(ReportText* text, const ReportSettings& settings, const PacketHeaders& headers);
// Tear line, origin line, SEEN-BY (echomail), the message's 0x00.
void writeMessageEnd(ReportText* text, const ReportSettings& settings);
// The two-byte packet terminator.
void writePacketEnd(ReportText* text);

// The whole packet around the report body (heading and tables, made with
// the packet's line end): header, message start, body, message end,
// terminator.
std::string packetBytes(const ReportSettings& settings, const PacketHeaders& headers, std::string_view body);
