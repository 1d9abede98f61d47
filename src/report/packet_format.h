// The byte layout of the report packet, in one place: a type 2+ packet
// header (FTS-0001, FSC-0039, FSC-0048), then one packed message (FTS-0001),
// then the terminator. Numbers are 16-bit little-endian. The writer, the
// end-to-end packet checker and the fuzz target all read these offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/message_fields.h"

// Packet header: offset of each field.
inline constexpr std::size_t PacketOrigNodeOffset = 0;
inline constexpr std::size_t PacketDestNodeOffset = 2;
inline constexpr std::size_t PacketYearOffset = 4;
inline constexpr std::size_t PacketMonthOffset = 6;  // 0 for January
inline constexpr std::size_t PacketDayOffset = 8;
inline constexpr std::size_t PacketHourOffset = 10;
inline constexpr std::size_t PacketMinuteOffset = 12;
inline constexpr std::size_t PacketSecondOffset = 14;
inline constexpr std::size_t PacketBaudOffset = 16;
inline constexpr std::size_t PacketTypeOffset = 18;
inline constexpr std::size_t PacketOrigNetOffset = 20;
inline constexpr std::size_t PacketDestNetOffset = 22;
inline constexpr std::size_t PacketProductLowOffset = 24;
inline constexpr std::size_t PacketRevisionMajorOffset = 25;
inline constexpr std::size_t PacketPasswordOffset = 26;
inline constexpr std::size_t PacketPasswordSize = 8;
inline constexpr std::size_t PacketQOrigZoneOffset = 34;  // first copy of the zones
inline constexpr std::size_t PacketQDestZoneOffset = 36;
inline constexpr std::size_t PacketAuxNetOffset = 38;
inline constexpr std::size_t PacketCapabilityCopyOffset = 40;  // byte-swapped
inline constexpr std::size_t PacketProductHighOffset = 42;
inline constexpr std::size_t PacketRevisionMinorOffset = 43;
inline constexpr std::size_t PacketCapabilityOffset = 44;
inline constexpr std::size_t PacketOrigZoneOffset = 46;
inline constexpr std::size_t PacketDestZoneOffset = 48;
inline constexpr std::size_t PacketOrigPointOffset = 50;
inline constexpr std::size_t PacketDestPointOffset = 52;
inline constexpr std::size_t PacketProductDataOffset = 54;
inline constexpr std::size_t PacketHeaderSize = 58;

inline constexpr std::uint16_t PacketType = 2;
// FSC-0039 capability word: type 2+ supported.
inline constexpr std::uint16_t PacketCapabilityWord = 0x0001;
inline constexpr std::string_view PacketProductData = "XPKT";

// Packed message, offsets from its start (right behind the packet header).
inline constexpr std::size_t MessageTypeOffset = 0;
inline constexpr std::size_t MessageOrigNodeOffset = 2;
inline constexpr std::size_t MessageDestNodeOffset = 4;
inline constexpr std::size_t MessageOrigNetOffset = 6;
inline constexpr std::size_t MessageDestNetOffset = 8;
inline constexpr std::size_t MessageAttributeOffset = 10;
inline constexpr std::size_t MessageCostOffset = 12;
inline constexpr std::size_t MessageDateOffset = 14;
// The fixed fields end where the date starts; then four zero-terminated
// texts: date (exactly 19 characters), to-name, from-name, subject.
inline constexpr std::size_t MessageFixedSize = 14;
inline constexpr std::size_t MessageDateLength = 19;
// The limits of the four texts: config/message_fields.h, which --check
// reads too.

inline constexpr std::uint16_t MessageType = 2;
// FTS-0001 attribute bits: Private (0) and Local (8).
inline constexpr std::uint16_t NetmailAttribute = 0x0101;

// Behind the message text: its own zero byte, then the packet terminator.
inline constexpr std::string_view MessageEnd = std::string_view("\0", 1);
inline constexpr std::string_view PacketEnd = std::string_view("\0\0", 2);
