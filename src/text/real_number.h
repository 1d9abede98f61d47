// Decimal reals as the log writes transfer rates.
#pragma once
#include <string_view>

// A decimal real: leading blanks (code 32, and tab to CR as in C), an
// optional sign, digits with an optional fraction (at least one digit in
// all), an optional exponent (e or E, optional sign, digits), and nothing
// else. No locale, no allocation. Correctly rounded; a value beyond the
// double range gives infinity, one too small for it gives 0 (as strtod).
// False (and *value 0) for anything else.
[[nodiscard]] bool textToReal(std::string_view text, double* value);
