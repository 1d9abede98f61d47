// Time stamps from the local clock: the growing base for packet names and
// message serials, and the date field of the packed message header.
#pragma once
#include <cstdint>

#include "platform/platform.h"
#include "text/text.h"

// Seconds on the program's own calendar: 365 days a year plus
// (year - 1970) div 4 leap days, February always 28 days, the current day
// counted in full; 32-bit unsigned, wrapping. Only a base for unique names
// and serials, never compared with a real time.
std::uint32_t unixSecondsAt(const LocalDate& date, const LocalTime& time);
// unixSecondsAt of the platform clock (date read first, time second).
std::uint32_t unixSeconds();

// "DD Mon YY  HH:MM:SS", always 19 characters.
Text messageDateTextAt(const LocalDate& date, const LocalTime& time);
// messageDateTextAt of the platform clock (date read first, time second).
Text messageDateText();
