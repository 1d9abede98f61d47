#include "report/packet.h"

#include <algorithm>

#include "analysis/address.h"
#include "report/report_body.h"
#include "report/report_output.h"
#include "run/config.h"
#include "run/console.h"
#include "text/time_stamp.h"

PacketHeader packetHeader;
MessageHeader messageHeader;
std::uint32_t messageSerial = 0;

namespace {

constexpr std::size_t MaxNameLength = 35;
constexpr std::size_t MaxSubjectLength = 50;
constexpr std::size_t MaxAreaTagLength = 30;
constexpr std::size_t MaxPasswordLength = 8;

constexpr std::uint16_t PacketType = 2;
constexpr std::uint16_t MessageType = 2;
// FTS-0001 attribute bits: Private (0) and Local (8).
constexpr std::uint16_t NetmailAttribute = 0x0101;
// FSC-0039 capability word: type 2+ supported.
constexpr std::uint16_t CapabilityWord = 0x0001;
constexpr unsigned char ProductCodeLow = 0xFE;
constexpr unsigned char ProductCodeHigh = 0x00;
constexpr std::string_view ProductData = "XPKT";
constexpr std::string_view EchomailToName = "All";

void appendWord(std::string* bytes, std::uint16_t value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>(value >> 8));
}

void appendByte(std::string* bytes, unsigned char value) {
  bytes->push_back(static_cast<char>(value));
}

// The text with each zero byte written as a blank: in the packed message a
// zero ends a field or the text (FTS-0001), so one inside a configured
// name or tag would shift everything behind it.
Text withoutZeros(std::string_view text) {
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

// zone:net/node.point, the point always written (FTS-0009 MSGID origin).
Text fullAddressText(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                     std::uint16_t point) {
  return decimal(zone) + ":" + decimal(net) + "/" + decimal(node) + "." + decimal(point);
}

// A kludge line: 0x01, the text, the line end.
void writeKludgeLine(std::string_view text) {
  std::string line(1, '\x01');
  line.append(text);
  writeReportLine(line);
}

}  // namespace

void buildHeaders(const LocalDate& date, const LocalTime& time, std::uint32_t serial) {
  packetHeader = PacketHeader{};
  messageHeader = MessageHeader{};

  FidoAddress destination;
  const bool destinationParsed = parseAddress(reportSettings.address, &destination);
  FidoAddress origin;
  const bool originParsed = parseAddress(reportSettings.packetFrom, &origin);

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

  messageHeader.attribute = reportSettings.isNetmail ? NetmailAttribute : 0;
  messageHeader.cost = 0;
  messageHeader.dateText = messageDateTextAt(date, time);
  messageHeader.toName = reportSettings.isNetmail ? cutText(reportSettings.sysop, MaxNameLength)
                                                  : Text(EchomailToName);
  messageHeader.fromName = reportSettings.fromName.empty()
                               ? Text(DefaultProgramName)
                               : cutText(reportSettings.fromName, MaxNameLength);
  messageHeader.subject = cutText(reportSettings.subject, MaxSubjectLength);
  messageHeader.areaTag = cutText(reportSettings.areaName, MaxAreaTagLength);

  packetHeader.year = date.year;
  packetHeader.month = static_cast<std::uint16_t>(date.month - 1);  // FTS-0001 counts from 0
  packetHeader.day = date.day;
  packetHeader.hour = time.hour;
  packetHeader.minute = time.minute;
  packetHeader.second = time.second;

  messageSerial = serial;
}

std::string packetHeaderBytes() {
  const PacketHeader& h = packetHeader;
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
  const Text password = cutText(h.password, MaxPasswordLength);
  bytes.append(password);
  bytes.append(MaxPasswordLength - password.size(), '\0');
  appendWord(&bytes, h.origZone);
  appendWord(&bytes, h.destZone);
  appendWord(&bytes, h.origNet);  // auxNet
  // FSC-0048 validation copy: the capability word with its bytes swapped.
  appendByte(&bytes, CapabilityWord >> 8);
  appendByte(&bytes, CapabilityWord & 0xFF);
  appendByte(&bytes, ProductCodeHigh);
  appendByte(&bytes, static_cast<unsigned char>(ProgramVersion.minor));
  appendWord(&bytes, CapabilityWord);
  appendWord(&bytes, h.origZone);
  appendWord(&bytes, h.destZone);
  appendWord(&bytes, h.origPoint);
  appendWord(&bytes, h.destPoint);
  bytes.append(ProductData);
  return bytes;
}

void writePacketHeader() {
  // One reading serves the header date, the message date and the serial,
  // so the three agree even when the clock passes midnight in between.
  const LocalDate date = readLocalDate();
  const LocalTime time = readLocalTime();
  buildHeaders(date, time, unixSecondsAt(date, time));
  writeReportBytes(packetHeaderBytes());
}

std::string messageHeaderText(bool isNetmail) {
  const MessageHeader& h = messageHeader;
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
  if (!isNetmail) {
    bytes.append("AREA:");
    bytes.append(withoutZeros(upperCase(h.areaTag)));
    bytes.append(EndOfLine);
  }
  return bytes;
}

void writeMessageStart() {
  writeReportBytes(messageHeaderText(reportSettings.isNetmail));

  const PacketHeader& h = packetHeader;
  writeKludgeLine("MSGID: " + fullAddressText(h.origZone, h.origNet, h.origNode, h.origPoint) +
                  " " + hexLong(messageSerial));
  // FTS-4001: the points that the packed header cannot carry. Echomail is
  // addressed to an area, so it has none.
  if (reportSettings.isNetmail) {
    if (h.origPoint != 0) writeKludgeLine("FMPT " + decimal(h.origPoint));
    if (h.destPoint != 0) writeKludgeLine("TOPT " + decimal(h.destPoint));
  }
  writeKludgeLine("PID: " + Text(DefaultProgramName) + " v" + versionText() + "(deep alfa) (" +
                  PlatformLabel + ")");
  writeReportHeading();
}

void writeMessageEnd() {
  writeReportLine("---");
  writeReportLine(" * Origin: " + reportSettings.origin + " (" +
                  originAddressText(reportSettings.address) + ")");
  if (!reportSettings.isNetmail) writeReportLine("SEEN-BY: " + seenByText(reportSettings.address));
  writeReportBytes(std::string_view("\0", 1));
}

void writePacketEnd() { writeReportBytes(std::string_view("\0\0", 2)); }
