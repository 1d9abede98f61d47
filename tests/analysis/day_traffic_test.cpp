// Traffic per day: which bytes of a line are its day, and what a run of
// lines leaves in the rows: first-appearance order, a day that comes back,
// lines that register no day, negative sizes and the int64 limits.
#include "analysis/day_traffic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Characters are counted from 1, so the day is the six bytes at indexes 2 to 7. The cases sit on
// the edges of that rule: a line of 8 characters has a day and one of 7 has none, and a single
// byte above 32 within the six is enough. Bytes from 0x80 up must count as above 32, which a
// comparison of signed chars would get wrong.
TEST(DayOfLine, CharactersThreeToEightUnlessAllBlankAsTextAndAsNumber) {
  struct Case {
    const char* name;
    std::string line;
    bool hasDay;
    std::string day;
  };
  const Case cases[] = {
      {.name = "binkd's stamp", .line = "+ 07 Dec 02:14:33 [1] addr: 2:5020/1", .hasDay = true, .day = "07 Dec"},
      {.name = "mark blank", .line = "  10 Dec 01:00:01 [5] hello", .hasDay = true, .day = "10 Dec"},
      {.name = "case as written", .line = "+ 07 DEC 02:14:33", .hasDay = true, .day = "07 DEC"},
      {.name = "exactly 8 characters", .line = "+ 31 Dec", .hasDay = true, .day = "31 Dec"},
      {.name = "7 characters", .line = "+ 31 De", .hasDay = false, .day = ""},
      {.name = "empty", .line = "", .hasDay = false, .day = ""},
      {.name = "six blanks", .line = "        x a b c d addr: 2:5020/4", .hasDay = false, .day = ""},
      {.name = "codes 0 to 32", .line = std::string("+ \0\t\x1F \x01\x20 rest", 13), .hasDay = false, .day = ""},
      {.name = "one byte above 32 is enough",
       .line = std::string("+ \0\0\0\0\0! rest", 13),
       .hasDay = true,
       .day = std::string("\0\0\0\0\0!", 6)},
      {.name = "a high byte is above 32", .line = "+      \xB3 rest", .hasDay = true, .day = "     \xB3"},
      {.name = "DEL is above 32", .line = "+ \x7F      rest", .hasDay = true, .day = "\x7F     "},
      {.name = "0xFF is above 32", .line = "+   \xFF   rest", .hasDay = true, .day = "  \xFF   "},
      {.name = "character 9 does not count", .line = "+       x rest", .hasDay = false, .day = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preset shows that dayOfLine leaves the caller's view alone when it returns false;
    // clearing it would fail the comparison below.
    std::string_view day = "untouched";
    EXPECT_EQ(c.hasDay, dayOfLine(c.line, &day));
    EXPECT_EQ(c.hasDay ? c.day : "untouched", std::string(day));
    // The day as one number: 0 for none, else its six bytes in memory order.
    std::uint64_t key = 0;
    // Builds the expected key with the first character in the lowest byte: "07 Dec" gives
    // 0x636544203730. The cast to unsigned char keeps a byte such as 0xB3 from turning negative.
    // Without a day the loop does not run and the key stays 0, which no real day can have, since
    // one of its bytes is above 32.
    for (std::size_t i = 0; i < c.day.size(); ++i)
      key |= std::uint64_t{static_cast<unsigned char>(c.day[i])} << (8 * i);
    EXPECT_EQ(key, dayKeyOf(c.line));
  }
}

// Stands in for the scan of a line. Only the day is taken from the text; the sessions and sizes
// are the arguments, so the sizes written inside the sample lines have no effect. The day is 0
// both when registersDay is false and when the text itself has no day. The numbers go in the order
// sessions, received, sent.
DayLine dayLine(std::string_view head, bool registersDay, std::int64_t sessions = 0, std::int64_t bytesReceived = 0,
                std::int64_t bytesSent = 0) {
  return DayLine{.day = registersDay ? dayKeyOf(head) : 0,
                 .sessions = sessions,
                 .bytesReceived = bytesReceived,
                 .bytesSent = bytesSent};
}

// Same order of numbers as dayLine, so an input line and its expected row can be read against each
// other.
DayTraffic day(const char* text, std::int64_t sessions, std::int64_t bytesReceived, std::int64_t bytesSent) {
  return DayTraffic{.day = text, .sessions = sessions, .bytesReceived = bytesReceived, .bytesSent = bytesSent};
}

// Starts from an empty table for each case, so no row carries over from one case to the next. The
// lines are counted strictly in the given order, on which both the order of the rows and the
// saturated sums depend.
std::vector<DayTraffic> countedRows(const std::vector<DayLine>& lines) {
  DayTable days;
  for (const DayLine& line : lines) countDayLine(&days, line);
  return days.rows;
}

TEST(CountDayLine, RowsInFirstAppearanceOrder) {
  struct Case {
    const char* name;
    std::vector<DayLine> lines;
    std::vector<DayTraffic> rows;
  };
  // In the worked example 07 Dec ends with two sessions, since the line marked "-" has the same
  // characters three to eight as those marked "+". The line with a blank date brings a session
  // too, but its day is 0 and the session goes nowhere. At the limits, Max + 1 stays Max and Min -
  // 1 stays Min. In the second half of the log order case nothing saturates: Max - 1 - 10 + 5 is
  // Max - 6.
  const Case cases[] = {
      {.name = "no line", .lines = {}, .rows = {}},
      // The worked example of the daily table, with what the scan reads of
      // each line: the "hello world" line registers nothing, the last
      // line's addr: has no day.
      {.name = "worked example",
       .lines = {dayLine("+ 07 Dec 02:14:33 [1] addr: 2:5020/1", true, 1),
                 dayLine("+ 07 Dec 02:14:35 [1] rcvd: a.pkt (5000, 100.00 CPS, 2:5020/1)", true, 0, 5000),
                 dayLine("+ 08 Dec 10:00:00 [2] connection to 2:5020/9 failed: refused", true),
                 dayLine("+ 09 Dec 02:14:33 [3] addr: 2:5020/2", true, 1),
                 dayLine("+ 09 Dec 02:14:35 [3] sent: b.pkt (15000, 100.00 CPS, 2:5020/2)", true, 0, 0, 15000),
                 dayLine("- 07 Dec 23:00:00 [4] addr: 2:5020/1", true, 1),
                 dayLine("+ 10 Dec 01:00:00 [5] rcvd: c.pkt (-300, 10.00 CPS, 2:5020/3)", true, 0, -300),
                 dayLine("  10 Dec 01:00:01 [5] hello world, no kind", false),
                 dayLine("+ 11 Dec 03:00:00 [6] sent: d.pkt (500, 50.00 CPS, 2:5020/2)", true, 0, 0, 500),
                 dayLine("        x a b c d addr: 2:5020/4", true, 1)},
       .rows = {day("07 Dec", 2, 5000, 0), day("08 Dec", 0, 0, 0), day("09 Dec", 1, 0, 15000),
                day("10 Dec", 0, -300, 0), day("11 Dec", 0, 0, 500)}},
      {.name = "a day that comes back adds to its first row",
       .lines = {dayLine("+ 30 Nov 23:59:59 [1] addr: 1:1/1", true, 1),
                 dayLine("+ 01 Dec 00:00:01 [1] rcvd: a (10, 1.00 CPS, 1:1/1)", true, 0, 10),
                 dayLine("+ 30 Nov 23:59:58 [2] sent: b (7, 1.00 CPS, 1:1/1)", true, 0, 0, 7),
                 dayLine("+ 01 Dec 00:00:02 [1] done (from 1:1/1@fidonet, OK, S/R: 0/1 (0/10 bytes))", true),
                 dayLine("+ 30 Nov 23:59:59 [3] addr: 1:1/2", true, 1)},
       .rows = {day("30 Nov", 2, 0, 7), day("01 Dec", 0, 10, 0)}},
      {.name = "a line that registers no day adds nothing",
       .lines = {dayLine("+ 07 Dec 02:14:33 [1] addr: 2:5020/1", false, 1, 5, 6)},
       .rows = {}},
      {.name = "a registering line with no address or size makes a row of zeros",
       .lines = {dayLine("+ 07 Dec 02:14:33 [1] addr: nonsense", true)},
       .rows = {day("07 Dec", 0, 0, 0)}},
      {.name = "the six bytes as they stand: case and blanks make other days",
       .lines = {dayLine("+ 07 Dec x", true, 1), dayLine("+ 07 DEC x", true, 1), dayLine("+  7 Dec x", true, 1),
                 dayLine("+ 07 Dec x", true, 1)},
       .rows = {day("07 Dec", 2, 0, 0), day("07 DEC", 1, 0, 0), day(" 7 Dec", 1, 0, 0)}},
      {.name = "negative sizes stand as read",
       .lines = {dayLine("+ 10 Dec r", true, 0, -300), dayLine("+ 10 Dec s", true, 0, 0, -1),
                 dayLine("+ 10 Dec r", true, 0, 100)},
       .rows = {day("10 Dec", 0, -200, -1)}},
      {.name = "sums held at the int64 limits",
       .lines = {dayLine("+ 01 Jan a", true, Max, Max, Min), dayLine("+ 01 Jan a", true, 1, 1, -1),
                 dayLine("+ 02 Jan a", true, 0, Min, Max), dayLine("+ 02 Jan a", true, 0, -5, 5)},
       .rows = {day("01 Jan", Max, Max, Min), day("02 Jan", 0, Min, Max)}},
      // Saturation makes the order matter: MAX + 5 stays MAX, then - 10.
      {.name = "additions in log order",
       .lines = {dayLine("+ 03 Jan a", true, 0, Max - 1), dayLine("+ 03 Jan a", true, 0, 5),
                 dayLine("+ 03 Jan a", true, 0, -10), dayLine("+ 04 Jan a", true, 0, Max - 1),
                 dayLine("+ 04 Jan a", true, 0, -10), dayLine("+ 04 Jan a", true, 0, 5)},
       .rows = {day("03 Jan", 0, Max - 10, 0), day("04 Jan", 0, Max - 6, 0)}},
      // Every other line another day: none is lost to the row kept at hand.
      {.name = "days alternating",
       .lines = {dayLine("+ 05 Jan a", true, 1), dayLine("+ 06 Jan a", true, 0, 2),
                 dayLine("+ 05 Jan a", true, 0, 0, 3), dayLine("+ 06 Jan a", true, 4),
                 dayLine("+ 07 Jan a", true, 0, 5), dayLine("+ 05 Jan a", true, 6)},
       .rows = {day("05 Jan", 7, 0, 3), day("06 Jan", 4, 2, 0), day("07 Jan", 0, 5, 0)}},
      {.name = "lines without a day before and between lines of one day",
       .lines = {dayLine(std::string_view("+ \0\0\0\0\0\0 a", 11), true, 1), dayLine("+ 08 Jan a", true, 1),
                 dayLine("+       a", true, 1), dayLine("+ 08 J", true, 1),
                 dayLine(std::string_view("+ \0\0\0\0\0\0 a", 11), true, 1), dayLine("+ 08 Jan a", true, 1)},
       .rows = {day("08 Jan", 2, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole vectors, so a row too many, a missing one or two rows swapped fail as much as
    // a wrong sum.
    EXPECT_EQ(c.rows, countedRows(c.lines));
  }
}

// A log whose every line names another day: one row each, in order, and
// each found again afterwards.
TEST(CountDayLine, ManyDistinctDays) {
  DayTable days;
  std::vector<std::string> lines;
  // 100000 + i has six digits for each i up to 4999, so the cut to six characters loses nothing
  // and the days "100000" to "104999" are all different. The two characters in front put them
  // where a line has its day.
  for (int i = 0; i < 5000; ++i) lines.push_back("+ " + std::to_string(100000 + i).substr(0, 6) + " rest");
  for (const std::string& line : lines) countDayLine(&days, dayLine(line, true, 1));
  // The second pass starts again at the oldest day, far from the row used last, and must find each
  // existing row. A lookup that missed would append a row, and the size check below would no
  // longer give 5000.
  for (const std::string& line : lines) countDayLine(&days, dayLine(line, true, 0, 2));
  // An ASSERT, because the loop below indexes the rows by line number and would read past their
  // end if there were fewer.
  ASSERT_EQ(lines.size(), days.rows.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // One session from the first pass and 2 bytes received from the second must have met in the
    // same row, at the position of the day's first appearance.
    EXPECT_EQ(day(lines[i].substr(2, 6).c_str(), 1, 2, 0), days.rows[i]) << i;
  }
}

}  // namespace
