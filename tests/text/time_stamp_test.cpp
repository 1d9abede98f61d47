#include "text/time_stamp.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"

namespace {

struct StampCase {
  LocalDate date;
  LocalTime time;
  std::uint32_t seconds;
};

TEST(UnixSecondsAt, OwnCalendar) {
  const StampCase cases[] = {
      // The current day counts in full.
      {{1970, 1, 1}, {0, 0, 0}, 86400},
      {{1970, 1, 1}, {23, 59, 59}, 172799},
      // The leap-day term grows at the start of 1974, not in February 1972.
      {{1973, 12, 31}, {23, 59, 59}, 126230399},
      {{1974, 1, 1}, {0, 0, 0}, 126316800},
      {{1999, 12, 31}, {23, 59, 59}, 946771199},
      {{2000, 1, 1}, {0, 0, 0}, 946771200},
      // February always has 28 days: its 29th is the 1st of March.
      {{1972, 2, 29}, {12, 0, 0}, 68299200},
      {{1972, 3, 1}, {12, 0, 0}, 68299200},
      // The value keeps growing through the evening.
      {{1999, 3, 9}, {18, 59, 59}, 921092399},
      {{1999, 3, 9}, {19, 0, 0}, 921092400},
      {{1999, 3, 9}, {23, 0, 0}, 921106800},
      // 84008 days from 1970 is past 2^32 seconds: the count wraps.
      {{2200, 1, 1}, {0, 0, 0}, 2963323904u},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << '-' << c.date.month << '-' << c.date.day << ' ' << c.time.hour
                                    << ':' << c.time.minute << ':' << c.time.second);
    EXPECT_EQ(c.seconds, unixSecondsAt(c.date, c.time));
  }
}

TEST(MessageDateTextAt, NineteenCharacters) {
  struct Case {
    LocalDate date;
    LocalTime time;
    const char* text;
  };
  // Day and time fields are zero-padded and the year keeps its last two digits, so 2000 gives 00.
  const Case cases[] = {
      {{1999, 3, 9}, {7, 5, 3}, "09 Mar 99  07:05:03"},
      {{2000, 1, 1}, {0, 0, 0}, "01 Jan 00  00:00:00"},
      {{2026, 12, 31}, {23, 59, 59}, "31 Dec 26  23:59:59"},
      {{2010, 10, 15}, {12, 30, 45}, "15 Oct 10  12:30:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, messageDateTextAt(c.date, c.time));
  }
}

TEST(TimeStamp, ReadsThePlatformClock) {
  // The clock moves between calls, so two readings bracket the tested one instead of demanding
  // equality.
  const std::uint32_t before = unixSecondsAt(readLocalDate(), readLocalTime());
  const std::uint32_t now = unixSeconds();
  const std::uint32_t after = unixSecondsAt(readLocalDate(), readLocalTime());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);

  const Text text = messageDateText();
  // A wrong length ends the test here, before the fixed positions below are indexed.
  ASSERT_EQ(19u, text.size());
  EXPECT_EQ(' ', text[2]);
  EXPECT_EQ(' ', text[6]);
  EXPECT_EQ("  ", text.substr(9, 2));
  EXPECT_EQ(':', text[13]);
  EXPECT_EQ(':', text[16]);
}

}  // namespace
