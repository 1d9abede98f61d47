// A log across a New Year for the period's tests, with its lines out of
// order at midnight: read on 4 January 2027 under PERIOD WEEK (28
// December 2026 to 3 January 2027), the 27 and 28 Dec lines are 2026, the
// first 01 Jan 2027, the 31 Dec line behind it back in 2026, the rest
// 2027; 27 Dec lies before the period and 04 Jan is today. The expected
// counts and the golden report of it are derived by hand where they are
// used.
#pragma once
#include <string>
#include <vector>

inline const std::vector<std::string>& newYearWeekLog() {
  static const std::vector<std::string> lines = {
      "",
      "+ 27 Dec 10:00:00 [1] addr: 2:5020/1",
      "+ 27 Dec 10:00:01 [1] rcvd: a.pkt (100, 100.00 CPS, 2:5020/1)",
      "+ 28 Dec 23:59:58 [2] addr: 2:5020/2",
      "+ 28 Dec 23:59:59 [2] rcvd: b.pkt (2000, 1000.00 CPS, 2:5020/2)",
      "+ 01 Jan 00:00:01 [3] addr: 2:5020/2",
      "+ 31 Dec 23:59:59 [3] sent: c.pkt (300, 100.00 CPS, 2:5020/2)",
      "+ 01 Jan 00:00:02 [3] sent: d.mo0 (4000, 1000.00 CPS, 2:5020/2)",
      "+ 01 Jan 00:00:03 [3] hello world, no kind",
      "+ 03 Jan 12:00:00 [4] connection to 2:5020/9 failed: refused",
      "+ 04 Jan 08:00:00 [5] addr: 2:5020/3",
  };
  return lines;
}
