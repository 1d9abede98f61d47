// Quick readings of a transfer's numbers and class for the vector
// engines' inner loop, each giving exactly what its plain twin of the
// meaning (analysis/log_line.h) gives: what binkd writes is read without
// the general conversions, anything else by the twin itself.
#pragma once
#include <cstdint>
#include <string_view>

#include "analysis/log_line.h"

// transferSizeOf: up to 18 plain digits read at once (they never
// overflow).
std::int64_t quickSizeOf(std::string_view text);
// transferRateOf: digits with or without a fractional part, at most 15 of
// them, read as textToReal reads them (one exact integer divided by an
// exact power of ten).
double quickRateOf(std::string_view text);
// classifyTraffic: a name that ends in a dot and three plain characters
// is told by one comparison per listed name.
TrafficClass quickClassOf(std::string_view name);
