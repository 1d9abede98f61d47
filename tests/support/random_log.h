// Random binkd logs for the tests that hold a log read in pieces to one
// read whole: lines that count and lines that must not, every kind of line
// end, lines of 255 and 256 bytes and longer, days that change, sizes
// near the counters' limit and negative ones where asked for.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct RandomLogShape {
  std::size_t bytes = 40000;
  bool hugeSizes = false;      // sizes near 2^63 now and then
  bool negativeSizes = false;  // a damaged line's negative size now and then
};

inline std::string randomLog(std::mt19937* random, const RandomLogShape& shape) {
  std::mt19937& r = *random;
  const auto number = [&r](unsigned below) { return std::to_string(r() % below); };
  const char* const days[] = {"01 Dec", "02 Dec", "31 Dec", "01 Jan", "29 Feb"};
  const auto stamp = [&] { return std::string(" ") + days[r() % 5] + " 0" + number(10) + ":00:00 [1002] "; };
  const auto size = [&] {
    if (shape.hugeSizes && r() % 40 == 0) return std::string("9223372036854775000");
    if (shape.negativeSizes && r() % 30 == 0) return "-" + number(100000);
    return number(100000);
  };
  const std::vector<std::function<std::string()>> makers = {
      [&] { return "+" + stamp() + "addr: 2:" + number(40) + "/" + number(3) + "@fidonet"; },
      [&] {
        return "+" + stamp() + "rcvd: c0171e84.we" + number(10) + " (" + size() + ", " + number(999) + "." +
               number(100) + " CPS, 2:" + number(40) + "/" + number(3) + "." + number(2) + "@fidonet)";
      },
      [&] {
        return "+" + stamp() + "sent: /var/spool/out/" + std::string(r() % 300, 'p') + "/" + number(9999) + ".pkt (" +
               size() + ", 12.00 CPS, 2:" + number(40) + "/1@fidonet)";
      },
      [&] {
        return "+" + stamp() + "done (from 2:" + number(40) + "/" + number(3) + "@fidonet, OK, S/R: 1/1 (5/5 bytes))";
      },
      [&] { return "+" + stamp() + "done (to 2:" + number(40) + "/2@fidonet, failed, S/R: 0/0 (0/0 bytes))"; },
      [&] { return "?" + stamp() + "connection to 3:" + number(40) + "/1@fidonet failed: Connection refused"; },
      [&] { return "-" + stamp() + "OPT EXTCMD CRYPT GZ"; },
      [&] { return std::string(r() % 2 == 0 ? 255 : 256, 'x'); },
      [&] { return "+" + stamp() + "addr: 2:7/7@fidonet" + std::string(r() % 2 == 0 ? 220 : 221, ' '); },
      [&] { return std::string(); },
  };
  const char* const lineEnds[] = {"\n", "\r\n", "\r"};
  std::string bytes;
  while (bytes.size() < shape.bytes) {
    bytes += makers[r() % makers.size()]();
    bytes += lineEnds[r() % 3];
  }
  return bytes;
}

// The places where lines of the bytes start (behind a LF, or behind a CR
// that no LF follows), 0 and the size included.
inline std::vector<std::size_t> lineStarts(const std::string& bytes) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool lineFeed = bytes[i] == '\n';
    const bool lonelyReturn = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
    if ((lineFeed || lonelyReturn) && i + 1 < bytes.size()) starts.push_back(i + 1);
  }
  starts.push_back(bytes.size());
  return starts;
}
