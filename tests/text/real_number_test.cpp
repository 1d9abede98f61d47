/*
 * Runs textToReal over one table of accepted and rejected texts. A blank or tab may lead but a
 * blank may not follow, words such as "nan" and hexadecimal are refused, and a number out of range
 * still succeeds, as infinity or 0.
 */
#include "text/real_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextToReal, DecimalRealsOnly) {
  const double Infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"617.00", true, 617.0},
      {"0.00", true, 0.0},
      {" 1.5", true, 1.5},
      {"\t2", true, 2.0},
      {"+2", true, 2.0},
      {"-3.5e1", true, -35.0},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"1E+2", true, 100.0},
      {"1e400", true, Infinity},
      {"1e-400", true, 0.0},
      {"0.000000000000000000000000000000000000000000001e-300", true, 0.0},
      {"1000000000000000000000000000000000000000000000000000e300", true, Infinity},
      {"0e999999999999999999999", true, 0.0},
      {"", false, 0.0},
      {".", false, 0.0},
      {"e5", false, 0.0},
      {"1e", false, 0.0},
      {"1e+", false, 0.0},
      {"1.0x", false, 0.0},
      {"nan", false, 0.0},
      {"inf", false, 0.0},
      {"0x10", false, 0.0},
      {"1,5", false, 0.0},
      {"1 ", false, 0.0},
      {"-", false, 0.0},
      {"--1", false, 0.0},
      {"1.2.3", false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects -99, so this start value shows that the function stores a result on failure
    // too: rejected texts must yield 0.0.
    double value = -99;
    EXPECT_EQ(c.ok, textToReal(c.text, &value));
    EXPECT_EQ(c.value, value);
  }
}

}  // namespace
