// Decimal reals as the log writes transfer rates.
#pragma once
#include <cstdint>
#include <string_view>

// A decimal real: leading blanks (code 32, and tab to CR as in C), an
// optional sign, digits with an optional fraction (at least one digit in
// all), an optional exponent (e or E, optional sign, digits), and nothing
// else. No locale, no allocation. Correctly rounded; a value beyond the
// double range gives infinity, one too small for it gives 0 (as strtod).
// False (and *value 0) for anything else.
[[nodiscard]] bool textToReal(std::string_view text, double* value);

// A decimal of at most 15 digits in all, given as those digits read as one
// integer and how many of them stand behind the point (0 to 15), as
// textToReal reads it: such an integer is below 2^53 and such a power of
// ten a double holds exactly, so one division gives the correctly rounded
// value. Inline: the scanner reads a rate this way on every transfer line.
inline double shortDecimalValue(std::int64_t digits, int fractionDigits) {
  static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  return static_cast<double>(digits) / PowersOfTen[fractionDigits];
}
