// The FidoNet type 2+ packet (FTS-0001, FSC-0039, FSC-0048) holding one
// packed message with the report as its text (FTS-0004, FTS-0009,
// FTS-4001, FSC-0046). All numbers 16-bit little-endian.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"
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
  Text toName;    // at most 35
  Text fromName;  // at most 35
  Text subject;   // at most 50 written
  Text areaTag;   // at most 30
};

// The headers and serial of the report being written (live only while it is).
extern PacketHeader packetHeader;
extern MessageHeader messageHeader;
extern std::uint32_t messageSerial;

inline constexpr std::size_t PacketHeaderSize = 58;

// Builds both headers from reportSettings, the given clock reading and
// serial. Pure apart from reading reportSettings.
void buildHeaders(const LocalDate& date, const LocalTime& time, std::uint32_t serial);
// The 58 bytes of packetHeader.
std::string packetHeaderBytes();

// Builds the headers from the platform clock and writes the packet header.
void writePacketHeader();
// Fixed fields and the four zero-terminated texts of the packed message,
// plus the AREA line for echomail.
std::string messageHeaderText(bool isNetmail);
// Message header, MSGID, FMPT/TOPT (netmail points), PID, report heading.
void writeMessageStart();
// Tear line, origin line, SEEN-BY (echomail), the message's 0x00.
void writeMessageEnd();
// The two-byte packet terminator.
void writePacketEnd();
