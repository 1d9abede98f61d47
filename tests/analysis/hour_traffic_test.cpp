// Traffic per hour of day: which bytes of a line are its hour, which lines
// register it, and the append of two stretches' hours.
#include "analysis/hour_traffic.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(HourOfLine, CharactersTenAndElevenAsTwoDigits) {
  struct Case {
    const char* line;
    int hour;
  };
  const Case cases[] = {
      {.line = "+ 07 Dec 00:10:02 [1] addr: 2:5020/1", .hour = 0},
      {.line = "+ 07 Dec 23:59:59", .hour = 23},
      {.line = "+ 07 Dec 09:", .hour = 9},
      {.line = "+ 07 Dec 24:00:00", .hour = -1},
      {.line = "+ 07 Dec 30:00:00", .hour = -1},
      {.line = "+ 07 Dec 1:00:00", .hour = -1},
      {.line = "+ 07 Dec  1:00:00", .hour = -1},
      {.line = "+ 07 Dec xx:00:00", .hour = -1},
      {.line = "+ 07 Dec 1", .hour = -1},
      {.line = "", .hour = -1},
      {.line = "+ garbage 12:00:00", .hour = -1},
      {.line = "+ garbag 12:00", .hour = 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.hour, hourOfLine(c.line));
  }
}

// As the daily table counts a day: an address that parses is a session, a
// transfer its size (negative ones too), a call line only the hour; no
// day, no kind or no hour registers nothing; with no period a day part
// of garbage registers its hour.
TEST(CountHour, LinesOfADayRegisterTheirHour) {
  struct Case {
    const char* line;
    int hour;
    HourTraffic added;
  };
  const Case cases[] = {
      {.line = "+ 07 Dec 10:00:00 [1] addr: 2:5020/1", .hour = 10, .added = {.sessions = 1}},
      {.line = "+ 07 Dec 10:00:00 [1] addr: garbage", .hour = 10, .added = {}},
      {.line = "+ 07 Dec 11:00:00 [1] rcvd: a.pkt (5000, 100.00 CPS, 2:5020/1)",
       .hour = 11,
       .added = {.bytesReceived = 5000}},
      {.line = "+ 07 Dec 12:00:00 [1] sent: a.pkt (-300, 100.00 CPS, 2:5020/1)",
       .hour = 12,
       .added = {.bytesSent = -300}},
      {.line = "+ 07 Dec 13:00:00 [1] rcvd: a.pkt (700, 100.00 CPS, garbage)",
       .hour = 13,
       .added = {.bytesReceived = 700}},
      {.line = "+ xx yyy 14:00:00 [1] addr: 2:5020/1", .hour = 14, .added = {.sessions = 1}},
      {.line = "+ 07 Dec 15:00:00 [1] done (to 2:5020/1@fidonet, OK, S/R: 0/0 (0/0 bytes))", .hour = 15, .added = {}},
      {.line = "+ 07 Dec 16:00:00 [1] hello addr: 2:5020/1", .hour = -1, .added = {}},
      {.line = "+        17:00:00 [1] addr: 2:5020/1", .hour = -1, .added = {}},
      {.line = "+ 07 Dec 9:00:00 [1] addr: 2:5020/1", .hour = -1, .added = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HourTable table;
    table.kept = true;
    const LogLine line = logLineOf(c.line);
    countHour(readLogLine(line), line.head, &table);
    HourTable expected;
    expected.kept = true;
    if (c.hour >= 0) expected.hours[static_cast<std::size_t>(c.hour)] = c.added;
    EXPECT_EQ(expected, table);
  }
}

TEST(CountHour, NothingWhenTheTableIsNotKept) {
  HourTable table;
  const LogLine line = logLineOf("+ 07 Dec 10:00:00 [1] addr: 2:5020/1");
  countHour(readLogLine(line), line.head, &table);
  EXPECT_EQ(HourTable{}, table);
}

TEST(AppendHours, EachHourAddsHeldAtTheLimits) {
  constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  HourTable earlier;
  HourTable later;
  earlier.hours[0] = {.sessions = 1, .bytesReceived = 100, .bytesSent = Max - 1};
  later.hours[0] = {.sessions = 2, .bytesReceived = -30, .bytesSent = 5};
  later.hours[23] = {.sessions = 4, .bytesReceived = 0, .bytesSent = 7};
  appendHours(&earlier, later);
  EXPECT_EQ((HourTraffic{.sessions = 3, .bytesReceived = 70, .bytesSent = Max}), earlier.hours[0]);
  EXPECT_EQ((HourTraffic{.sessions = 4, .bytesReceived = 0, .bytesSent = 7}), earlier.hours[23]);
  EXPECT_EQ(HourTraffic{}, earlier.hours[12]);
}

}  // namespace
