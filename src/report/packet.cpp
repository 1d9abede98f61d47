#include "report/packet.h"

#include <algorithm>
#include <utility>

#include "analysis/address.h"
#include "console/console.h"
#include "report/report_charset.h"
#include "text/crc32.h"
#include "text/time_stamp.h"

namespace {

constexpr unsigned char ProductCodeLow = 0xFE;
constexpr unsigned char ProductCodeHigh = 0x00;

// Shifts and masks fix the order at low byte first whatever the host's own order: 0x0403 goes out
// as 03 04.
void appendWord(std::string* bytes, std::uint16_t value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>(value >> 8));
}

void appendByte(std::string* bytes, unsigned char value) { bytes->push_back(static_cast<char>(value)); }

// The text with each zero byte written as a blank: in the packed message a
// zero ends a field or the text (FTS-0001), so one inside a configured
// name or tag would shift everything behind it.
Text withoutZeros(std::string_view text) {
  // One blank for one zero keeps the length, so a text already cut to its field's limit still
  // fits.
  Text result(text);
  std::replace(result.begin(), result.end(), '\0', ' ');
  return result;
}

// A zero-terminated text field of the packed message.
void appendField(std::string* bytes, std::string_view text) {
  bytes->append(withoutZeros(text));
  bytes->push_back('\0');
}

Text decimal(std::uint16_t value) { return longToText(value); }

// A kludge line: 0x01, the text, the line end.
void writeKludgeLine(ReportText* text, std::string_view kludge) {
  std::string line(1, '\x01');
  line.append(kludge);
  appendReportLine(text, line);
}

// The kludges behind the MSGID line: FMPT and TOPT, PID, CHRS.
void writeKludgesAfterMsgid(ReportText* text, const ReportSettings& settings, const PacketHeaders& headers) {
  const PacketHeader& h = headers.packet;
  // FTS-4001: the points that the packed header cannot carry. Echomail is
  // addressed to an area, so it has none.
  if (settings.isNetmail) {
    if (h.origPoint != 0) writeKludgeLine(text, "FMPT " + decimal(h.origPoint));
    if (h.destPoint != 0) writeKludgeLine(text, "TOPT " + decimal(h.destPoint));
  }
  // "(deep alfa)", glued to the version, is part of the PID line's format.
  writeKludgeLine(text,
                  "PID: " + Text(DefaultProgramName) + " v" + versionText() + "(deep alfa) (" + PlatformLabel + ")");
  // FTS-5003: the set the text, tables included, is written in, which a
  // reader on another set converts only when told.
  writeKludgeLine(text, charsetKludge(settings.charSet));
}

// Tear line, origin line, SEEN-BY (echomail): the text's last lines.
void writeClosingLines(ReportText* text, const ReportSettings& settings) {
  appendReportLine(text, "---");
  appendReportLine(text, originLineOf(settings));
  if (!settings.isNetmail) appendReportLine(text, "SEEN-BY: " + seenByText(settings.address));
}

}  // namespace

std::uint32_t messageSerial(std::uint32_t seconds, std::string_view coveredBytes) {
  return seconds ^ crc32(coveredBytes);
}

PacketHeaders buildHeaders(const ReportSettings& settings, const LocalDate& date, const LocalTime& time,
                           std::uint32_t serial) {
  PacketHeaders headers;
  PacketHeader& packetHeader = headers.packet;
  MessageHeader& messageHeader = headers.message;

  FidoAddress destination;
  const bool destinationParsed = parseAddress(settings.address, &destination);
  FidoAddress origin;
  const bool originParsed = parseAddress(settings.packetFrom, &origin);

  // An address that does not parse is not reported; its fields stay 0.
  if (destinationParsed) {
    messageHeader.destNet = destination.net;
    messageHeader.destNode = destination.node;
    packetHeader.destZone = destination.zone;
    packetHeader.destNet = destination.net;
    packetHeader.destNode = destination.node;
    packetHeader.destPoint = destination.point;
  }
  if (originParsed) {
    messageHeader.origNet = origin.net;
    messageHeader.origNode = origin.node;
    packetHeader.origZone = origin.zone;
    packetHeader.origNet = origin.net;
    packetHeader.origNode = origin.node;
    packetHeader.origPoint = origin.point;
  }

  messageHeader.attribute = settings.isNetmail ? NetmailAttribute : 0;
  messageHeader.cost = 0;
  messageHeader.dateText = messageDateTextAt(date, time);
  // The cuts count characters; in UTF-8 a field is then also held to the
  // bytes the packed header has room for.
  messageHeader.toName = messageToName(settings);
  messageHeader.fromName = messageFromName(settings);
  messageHeader.subject = messageSubject(settings);
  messageHeader.areaTag = messageAreaTag(settings);

  packetHeader.year = date.year;
  packetHeader.month = static_cast<std::uint16_t>(date.month - 1);  // FTS-0001 counts from 0
  packetHeader.day = date.day;
  packetHeader.hour = time.hour;
  packetHeader.minute = time.minute;
  packetHeader.second = time.second;

  headers.serial = serial;
  return headers;
}

// Must yield exactly PacketHeaderSize bytes, with each field at its offset in packet_format.h;
// nothing here checks that at run time.
std::string packetHeaderBytes(const PacketHeader& h) {
  std::string bytes;
  bytes.reserve(PacketHeaderSize);
  appendWord(&bytes, h.origNode);
  appendWord(&bytes, h.destNode);
  appendWord(&bytes, h.year);
  appendWord(&bytes, h.month);
  appendWord(&bytes, h.day);
  appendWord(&bytes, h.hour);
  appendWord(&bytes, h.minute);
  appendWord(&bytes, h.second);
  appendWord(&bytes, h.baud);
  appendWord(&bytes, PacketType);
  appendWord(&bytes, h.origNet);
  appendWord(&bytes, h.destNet);
  appendByte(&bytes, ProductCodeLow);
  appendByte(&bytes, static_cast<unsigned char>(ProgramVersion.major));
  // The cut also guards the padding below: a longer password would make the unsigned subtraction
  // wrap to a huge count. An empty one gives eight zero bytes.
  const Text password = cutText(h.password, PacketPasswordSize);
  bytes.append(password);
  bytes.append(PacketPasswordSize - password.size(), '\0');
  appendWord(&bytes, h.origZone);
  appendWord(&bytes, h.destZone);
  appendWord(&bytes, h.origNet);  // auxNet
  // FSC-0048 validation copy: the capability word with its bytes swapped.
  appendByte(&bytes, PacketCapabilityWord >> 8);
  // For 0x0001 the copy reads 00 01, while the word itself, written further down, reads 01 00.
  appendByte(&bytes, PacketCapabilityWord & 0xFF);
  appendByte(&bytes, ProductCodeHigh);
  appendByte(&bytes, static_cast<unsigned char>(ProgramVersion.minor));
  appendWord(&bytes, PacketCapabilityWord);
  appendWord(&bytes, h.origZone);
  appendWord(&bytes, h.destZone);
  appendWord(&bytes, h.origPoint);
  appendWord(&bytes, h.destPoint);
  bytes.append(PacketProductData);
  return bytes;
}

std::string messageHeaderText(const MessageHeader& h, bool isNetmail, std::string_view endOfLine) {
  std::string bytes;
  appendWord(&bytes, MessageType);
  appendWord(&bytes, h.origNode);
  appendWord(&bytes, h.destNode);
  appendWord(&bytes, h.origNet);
  appendWord(&bytes, h.destNet);
  appendWord(&bytes, h.attribute);
  appendWord(&bytes, h.cost);
  appendField(&bytes, h.dateText);
  appendField(&bytes, h.toName);
  appendField(&bytes, h.fromName);
  appendField(&bytes, h.subject);
  // The zero after the subject has opened the message text, so the AREA line is its first line and
  // ends with a line end, not a zero.
  if (!isNetmail) {
    bytes.append("AREA:");
    bytes.append(withoutZeros(upperCase(h.areaTag)));
    bytes.append(endOfLine);
  }
  return bytes;
}

void writeMessageStart(ReportText* text, const ReportSettings& settings, const PacketHeaders& headers) {
  appendReportBytes(text, messageHeaderText(headers.message, settings.isNetmail, text->endOfLine));
  const PacketHeader& h = headers.packet;
  writeKludgeLine(text, "MSGID: " + fullAddressText(h.origZone, h.origNet, h.origNode, h.origPoint) + " " +
                            hexLong(headers.serial));
  writeKludgesAfterMsgid(text, settings, headers);
}

void writeMessageEnd(ReportText* text, const ReportSettings& settings) {
  writeClosingLines(text, settings);
  appendReportBytes(text, MessageEnd);
}

std::string messageSerialBytes(const ReportSettings& settings, const PacketHeaders& headers, std::string_view body) {
  ReportText text = reportTextFor(settings);
  const std::string header = messageHeaderText(headers.message, settings.isNetmail, text.endOfLine);
  // The names and subject start behind the fixed fields and the date's
  // field; the AREA line, for echomail, follows them.
  appendReportBytes(&text, std::string_view(header).substr(MessageFixedSize + MessageDateLength + 1));
  writeKludgesAfterMsgid(&text, settings, headers);
  appendReportBytes(&text, body);
  writeClosingLines(&text, settings);
  return std::move(text.bytes);
}

// These two zeros stand where a further message would have its type word; 0 there instead of 2
// tells the reader to stop.
void writePacketEnd(ReportText* text) { appendReportBytes(text, PacketEnd); }

std::string packetBytes(const ReportSettings& settings, const PacketHeaders& headers, std::string_view body) {
  ReportText text = reportTextFor(settings);
  text.bytes.reserve(PacketHeaderSize + 512 + body.size());
  appendReportBytes(&text, packetHeaderBytes(headers.packet));
  writeMessageStart(&text, settings, headers);
  appendReportBytes(&text, body);
  writeMessageEnd(&text, settings);
  writePacketEnd(&text);
  return std::move(text.bytes);
}
