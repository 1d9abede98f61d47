// The Debian sysop's set-up of the README, with the real logrotate: binkd's
// log over three weeks, rotated weekly by a stanza with Debian's settings
// for binkd (paths in the test's directory, a state file of its own,
// --force standing in for the week passing), so that binkd.log.2.gz,
// binkd.log.1 and a new binkd.log lie side by side with their modification
// times set as the weeks left them. The morning after the second rotation
// each flavour runs over `binkd.log*` the daily report of yesterday, the
// weekly one of the seven days before and one of ten days (which reaches
// into the compressed log), and every table row is checked against what
// the test counted itself from the sessions it wrote.
//
// The program's clock is frozen by faketime; NO_FAKE_STAT=1 keeps the
// files' own modification times visible to it, or every log would look
// modified at the frozen instant and the pattern's order would be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;
namespace chrono = std::chrono;

constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

chrono::sys_days daysOf(int year, unsigned month, unsigned day) {
  return chrono::sys_days{chrono::year{year} / chrono::month{month} / chrono::day{day}};
}

// "DD Mon", as binkd's stamps and the daily table write a day.
std::string dayText(chrono::sys_days day) {
  const chrono::year_month_day date{day};
  char text[8];
  std::snprintf(text, sizeof text, "%02u %s", static_cast<unsigned>(date.day()),
                MonthNames[static_cast<unsigned>(date.month()) - 1]);
  return text;
}

// Seconds since 1970 of a day's hour and minute (UTC, as the runs are).
std::time_t secondsAt(chrono::sys_days day, int hour, int minute) {
  return static_cast<std::time_t>(chrono::sys_seconds{day}.time_since_epoch().count()) + hour * 3600 + minute * 60;
}

// The weeks as logrotate cuts them: the first log from 12 Dec 2024 until
// its rotation on 26 Dec at 06:25, the second until 2 Jan 2025 at 06:25,
// the third, binkd's new log, until the reports run on 3 Jan at 00:05.
// No session is under way at 06:25 (none starts between 06:00 and 07:00),
// nor at midnight.
const chrono::sys_days FirstDay = daysOf(2024, 12, 12);
const chrono::sys_days FirstRotation = daysOf(2024, 12, 26);
const chrono::sys_days SecondRotation = daysOf(2025, 1, 2);
const chrono::sys_days Today = daysOf(2025, 1, 3);
constexpr const char* ReportClock = "2025-01-03 00:05:00";
constexpr int RotationHour = 6;

// The remotes: a main address, and an AKA the first two present too.
struct Remote {
  const char* address;  // as binkd logs it
  const char* aka;      // nullptr: none
};
constexpr Remote Remotes[] = {
    {.address = "2:5020/200", .aka = "2:5020/2000"},
    {.address = "2:463/68", .aka = "2:463/68.1"},
    {.address = "2:5020/300", .aka = nullptr},
    {.address = "1:234/5", .aka = nullptr},
};

// What the test knows of every counted line it wrote: its day, the kind,
// the address (as the report writes it, with its point), a size.
enum class Event { Session, Received, Sent, IncomingOk, IncomingFailed, OutgoingOk, OutgoingFailed };
struct Counted {
  chrono::sys_days day;
  Event event;
  std::string address;
  std::int64_t size = 0;
};

// The report's form of an address: zone:net/node.point.
std::string reportAddress(std::string_view address) {
  const std::string text(address);
  return text.find('.') == std::string::npos ? text + ".0" : text;
}

// binkd's three logs and what they hold.
struct Logs {
  std::array<std::string, 3> text;  // oldest first: the lines of each week
  std::vector<Counted> counted;
};

class LogWriter {
 public:
  Logs write() {
    Logs logs;
    for (std::string& text : logs.text) text = "\n";  // binkd's first, empty line
    // Session starts of a day: never 06:00 to 07:00, never near midnight.
    constexpr std::array<std::array<int, 2>, 12> Slots = {{{0, 30},
                                                           {2, 10},
                                                           {4, 45},
                                                           {8, 20},
                                                           {10, 5},
                                                           {12, 40},
                                                           {15, 15},
                                                           {17, 50},
                                                           {19, 30},
                                                           {21, 5},
                                                           {22, 40},
                                                           {23, 20}}};
    for (chrono::sys_days day = FirstDay; day < Today; day += chrono::days{1}) {
      for (const auto& slot : Slots) {
        // Each rotation's day is busy both sides of 06:25: a day whose
        // lines lie in two logs.
        const bool rotation = day == FirstRotation || day == SecondRotation;
        if (rotation && (slot[0] == 4 || slot[0] == 8)) {
          session(day, slot[0], slot[1], &logs.text[logOf(day, slot[0])], &logs.counted, true);
          continue;
        }
        if (random_() % 5 >= 2) continue;
        session(day, slot[0], slot[1], &logs.text[logOf(day, slot[0])], &logs.counted);
      }
    }
    // A call minutes before the reports: today, in no period of theirs.
    session(Today, 0, 1, &logs.text[2], &logs.counted);
    return logs;
  }

 private:
  // The log that a session of the day and hour goes to: the one before
  // or behind each rotation's 06:25.
  static std::size_t logOf(chrono::sys_days day, int hour) {
    const auto before = [&](chrono::sys_days rotation) {
      return day < rotation || (day == rotation && hour < RotationHour);
    };
    return before(FirstRotation) ? 0 : before(SecondRotation) ? 1 : 2;
  }

  // One session of binkd at the day's hour and minute, its lines a
  // second apart; a busy one is an incoming call with files.
  void session(chrono::sys_days day, int hour, int minute, std::string* log, std::vector<Counted>* counted,
               bool busy = false) {
    const Remote& remote = Remotes[random_() % std::size(Remotes)];
    const unsigned pid = 20000 + random_() % 10000;
    int second = static_cast<int>(random_() % 40);
    const auto line = [&](char mark, const std::string& text) {
      char stamp[48];
      std::snprintf(stamp, sizeof stamp, "%c %s %02d:%02d:%02d [%u] ", mark, dayText(day).c_str(), hour, minute,
                    second++, pid);
      *log += stamp + text + "\n";
    };
    const std::string address = remote.address;
    const auto note = [&](Event event, const std::string& at, std::int64_t size = 0) {
      counted->push_back({.day = day, .event = event, .address = reportAddress(at), .size = size});
    };
    const auto presented = [&] {
      line('+', "addr: " + address + "@fidonet");
      note(Event::Session, address);
      if (remote.aka != nullptr) {
        line('+', "addr: " + std::string(remote.aka) + "@fidonet");
        note(Event::Session, remote.aka);
      }
    };
    // The files of a session that went through: received and sent.
    const auto transfers = [&] {
      std::int64_t sentBytes = 0;
      std::int64_t receivedBytes = 0;
      int sentFiles = 0;
      int receivedFiles = 0;
      const unsigned files = busy ? 1 + random_() % 4 : random_() % 5;
      for (unsigned f = 0; f < files; ++f) {
        const std::int64_t size = 1 + static_cast<std::int64_t>(random_() % 3000000);
        const unsigned cps = 1000 + static_cast<unsigned>(random_() % 90000);
        char tail[96];
        std::snprintf(tail, sizeof tail, " (%lld, %u.00 CPS, %s@fidonet)", static_cast<long long>(size), cps,
                      address.c_str());
        if (random_() % 2 == 0) {
          char name[24];
          std::snprintf(name, sizeof name, "%08x.%s", static_cast<unsigned>(random_()), random_() % 2 ? "pkt" : "we1");
          line('+', std::string("rcvd: ") + name + tail);
          note(Event::Received, address, size);
          receivedBytes += size;
          ++receivedFiles;
        } else {
          line('+', std::string("sent: /var/spool/ftn/outb/139c00c8.") + (random_() % 2 ? "out" : "mo0") + tail);
          note(Event::Sent, address, size);
          sentBytes += size;
          ++sentFiles;
        }
      }
      return "S/R: " + std::to_string(sentFiles) + "/" + std::to_string(receivedFiles) + " (" +
             std::to_string(sentBytes) + "/" + std::to_string(receivedBytes) + " bytes))";
    };
    switch (busy ? 0 : random_() % 5) {
      case 0:
      case 1:  // an incoming call that went through
        line('+', "incoming from 192.0.2.17 (41234)");
        presented();
        line('-', "OPT EXTCMD CRYPT GZ");
        line('+', "pwd protected session (MD5)");
        line('+', "done (from " + address + "@fidonet, OK, " + transfers());
        note(Event::IncomingOk, address);
        break;
      case 2:  // our call that went through
        line('+', "call to " + address + "@fidonet");
        line(' ', "trying 192.0.2.18 [192.0.2.18]...");
        line(' ', "connected");
        presented();
        line('+', "done (to " + address + "@fidonet, OK, " + transfers());
        note(Event::OutgoingOk, address);
        break;
      case 3:  // an incoming call with a wrong password
        line('+', "incoming from 192.0.2.19 (41999)");
        presented();
        line('-', "Bad password");
        line('+', "done (from " + address + "@fidonet, failed, S/R: 0/0 (0/0 bytes))");
        note(Event::IncomingFailed, address);
        break;
      default:  // our call to a node that did not answer
        line('+', "call to " + address + "@fidonet");
        line('?', "connection to " + address + "@fidonet failed: Connection refused");
        note(Event::OutgoingFailed, address);
        break;
    }
  }

  std::mt19937 random_{20250103};
};

// What the report's tables should hold for the days first to last.
struct Expected {
  struct Node {
    std::int64_t sessions = 0;
    std::int64_t received = 0;
    std::int64_t sent = 0;
  };
  std::map<std::string, Node> nodes;                         // with traffic only
  std::map<std::string, std::array<std::int64_t, 4>> calls;  // in ok, in failed, out ok, out failed
  std::vector<std::pair<std::string, Node>> days;            // every day of the period
};

Expected expectedFor(const std::vector<Counted>& counted, chrono::sys_days first, chrono::sys_days last) {
  Expected expected;
  std::map<std::string, Expected::Node> everyAddress;
  for (chrono::sys_days day = first; day <= last; day += chrono::days{1}) expected.days.push_back({dayText(day), {}});
  for (const Counted& c : counted) {
    if (c.day < first || c.day > last) continue;
    Expected::Node& node = everyAddress[c.address];
    Expected::Node& day = expected.days[static_cast<std::size_t>((c.day - first).count())].second;
    switch (c.event) {
      case Event::Session:
        ++node.sessions;
        ++day.sessions;
        break;
      case Event::Received:
        node.received += c.size;
        day.received += c.size;
        break;
      case Event::Sent:
        node.sent += c.size;
        day.sent += c.size;
        break;
      case Event::IncomingOk:
      case Event::IncomingFailed:
      case Event::OutgoingOk:
      case Event::OutgoingFailed:
        ++expected.calls[c.address][static_cast<std::size_t>(c.event) - static_cast<std::size_t>(Event::IncomingOk)];
        break;
    }
  }
  for (const auto& [address, node] : everyAddress) {
    if (node.received + node.sent > 0) expected.nodes[address] = node;
  }
  return expected;
}

// The daily table's bar of a day's traffic (received and sent) against
// the busiest day's: 48 half cells for the busiest, the share rounded to
// the nearest half cell, at least one for any traffic; CP437 full (0xDB)
// and half (0xDD) blocks, blanks to 24 cells.
std::string barOf(std::int64_t traffic, std::int64_t busiest) {
  std::int64_t halves = busiest == 0 ? 0 : (96 * traffic + busiest) / (2 * busiest);
  if (traffic > 0 && halves == 0) halves = 1;
  std::string bar(static_cast<std::size_t>(halves / 2), '\xDB');
  if (halves % 2 != 0) bar += '\xDD';
  return bar + std::string(24 - bar.size(), ' ');
}

// The report read back: each table's rows by their first cell.
struct ReadReport {
  std::string period;                                        // the heading's "Analyzed period: ..." line
  std::map<std::string, std::array<std::int64_t, 3>> nodes;  // sessions, rcvd, sent
  std::array<std::int64_t, 3> nodeTotals{};
  std::map<std::string, std::array<std::int64_t, 4>> calls;
  std::vector<std::string> days;  // "DD Mon sessions/rcvd/sent|bar"
  std::array<std::int64_t, 3> dayTotals{};
  std::vector<std::string> problems;
};

std::string trimmed(std::string_view cell) {
  const std::size_t from = cell.find_first_not_of(' ');
  if (from == std::string_view::npos) return "";
  return std::string(cell.substr(from, cell.find_last_not_of(' ') - from + 1));
}

// A number cell: digits grouped by commas, blank for 0.
std::int64_t numberOf(std::string_view cell, ReadReport* report) {
  std::int64_t value = 0;
  for (const char c : cell) {
    if (c == ' ' || c == ',') continue;
    if (c < '0' || c > '9') {
      report->problems.push_back("not a number: " + std::string(cell));
      return -1;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

bool isAddress(const std::string& text) {
  return !text.empty() && text.find(':') != std::string::npos && text.find('/') != std::string::npos &&
         text.find_first_not_of("0123456789:/.") == std::string::npos;
}

ReadReport readReport(const std::string& bytes) {
  ReadReport report;
  enum class Table { Sessions, Calls, Days } table = Table::Sessions;
  std::size_t start = 0;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
       start = end + 2, end = bytes.find("\r\n", start)) {
    const std::string line = bytes.substr(start, end - start);
    if (line.starts_with("Analyzed period: ")) report.period = line;
    if (line == "*Call* outcomes") table = Table::Calls;
    if (line == "*Daily* traffic") table = Table::Days;
    std::vector<std::string> cells;
    for (std::size_t from = 0, bar = line.find('\xB3'); bar != std::string::npos;
         from = bar + 1, bar = line.find('\xB3', from)) {
      if (from > 0) cells.push_back(line.substr(from, bar - from));
    }
    if (cells.size() != 5) continue;
    const std::string first = trimmed(cells[0]);
    if (table == Table::Sessions && (isAddress(first) || first.ends_with("Totals:"))) {
      const std::array<std::int64_t, 3> row = {numberOf(cells[1], &report), numberOf(cells[2], &report),
                                               numberOf(cells[3], &report)};
      if (isAddress(first)) {
        report.nodes[first] = row;
      } else {
        report.nodeTotals = row;
      }
    } else if (table == Table::Calls && isAddress(first)) {
      report.calls[first] = {numberOf(cells[1], &report), numberOf(cells[2], &report), numberOf(cells[3], &report),
                             numberOf(cells[4], &report)};
    } else if (table == Table::Days && first == "Totals:") {
      report.dayTotals = {numberOf(cells[1], &report), numberOf(cells[2], &report), numberOf(cells[3], &report)};
    } else if (table == Table::Days && first.size() == 6 && first[2] == ' ' && first != "Day") {
      report.days.push_back(first + " " + std::to_string(numberOf(cells[1], &report)) + "/" +
                            std::to_string(numberOf(cells[2], &report)) + "/" +
                            std::to_string(numberOf(cells[3], &report)) + "|" + cells[4]);
    }
  }
  return report;
}

// The three logs as logrotate leaves them, made once for all the runs.
class RotatedLogs : public testing::TestWithParam<Flavour> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    logs_ = new Logs(LogWriter().write());
    const fs::path log = *dir_ / "log" / "binkd.log";
    fs::create_directories(log.parent_path());
    // Debian's rotation of binkd's log, moved here; no postrotate script:
    // with a period the reports need none.
    const fs::path stanza = *dir_ / "binkd.logrotate";
    writeFile(stanza, log.string() +
                          " {\n\tweekly\n\trotate 4\n\tdelaycompress\n\tcompress\n\tnocreate\n\tmissingok\n"
                          "\tnotifempty\n}\n");
    RunOptions rotate;
    rotate.environment = {{"PATH", "/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin"}};
    rotate.args = {"--verbose", "--state", (*dir_ / "logrotate.state").string(), "--force", stanza.string()};
    for (std::size_t week = 0; week < 2; ++week) {
      writeFile(log, logs_->text[week]);
      const RunResult rotated = runExecutable("logrotate", rotate);
      ASSERT_EQ(0, rotated.exitCode) << rotated;
      ASSERT_FALSE(fs::exists(log)) << "nocreate: binkd makes its log anew";
      ASSERT_EQ(logs_->text[week], readFileBytes(log.string() + ".1")) << "delaycompress: last week stays plain";
    }
    RunOptions unzip;
    unzip.args = {"-dc", log.string() + ".2.gz"};
    const RunResult unzipped = runExecutable("gzip", unzip);
    ASSERT_EQ(0, unzipped.exitCode) << unzipped;
    ASSERT_EQ(logs_->text[0], unzipped.output) << "binkd.log.2.gz is the first week";
    writeFile(log, logs_->text[2]);
    // Each log last written just before its rotation, binkd's own log
    // just before the reports.
    setModified(log.string() + ".2.gz", secondsAt(FirstRotation, RotationHour, 24));
    setModified(log.string() + ".1", secondsAt(SecondRotation, RotationHour, 24));
    setModified(log.string(), secondsAt(Today, 0, 4));
  }
  static void TearDownTestSuite() {
    delete logs_;
    delete dir_;
  }
  static void setModified(const std::string& path, std::time_t seconds) {
    const struct timespec times[2] = {{.tv_sec = seconds, .tv_nsec = 0}, {.tv_sec = seconds, .tv_nsec = 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
  }

  static TempDir* dir_;
  static Logs* logs_;
};
TempDir* RotatedLogs::dir_ = nullptr;
Logs* RotatedLogs::logs_ = nullptr;

struct PeriodCase {
  const char* name;
  const char* period;
  chrono::sys_days first;
  chrono::sys_days last;
};
// The morning after the second rotation: yesterday lies in binkd.log.1
// until 06:25 and in binkd.log after it; the week, 27 Dec to 2 Jan, in the
// same two; ten days, from 24 Dec, reach into binkd.log.2.gz.
const PeriodCase PeriodCases[] = {
    {.name = "daily", .period = "YESTERDAY", .first = SecondRotation, .last = SecondRotation},
    {.name = "weekly", .period = "WEEK", .first = daysOf(2024, 12, 27), .last = SecondRotation},
    {.name = "ten days", .period = "10", .first = daysOf(2024, 12, 24), .last = SecondRotation},
};

TEST_P(RotatedLogs, EachPeriodCountsItsDaysOverTheRotatedLogs) {
  ASSERT_NE(nullptr, logs_);
  const fs::path log = *dir_ / "log" / "binkd.log";
  for (const PeriodCase& c : PeriodCases) {
    SCOPED_TRACE(c.name);
    const fs::path out = *dir_ / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    writeFile(*dir_ / "report.cfg", "LOGFILE   " + log.string() + "*\nPERIOD    " + c.period +
                                        "\nOPTIONS   SCD\nADDRESS   2:5020/100\nPKTPATH   " + out.string() +
                                        "\nASCIIOUT\n");
    RunOptions options;
    options.args = {"report.cfg"};
    options.workDir = dir_->path();
    options.fakeTime = ReportClock;
    options.environment = {{"NO_FAKE_STAT", "1"}};
    options.separateErrors = true;
    const RunResult result = runFlavour(GetParam(), options);
    ASSERT_EQ(0, result.exitCode) << result;
    // Oldest first, by modification time.
    const std::size_t oldest = result.output.find("Analysing log: " + log.string() + ".2.gz\n");
    const std::size_t middle = result.output.find("Analysing log: " + log.string() + ".1\n");
    const std::size_t newest = result.output.find("Analysing log: " + log.string() + "\n");
    EXPECT_TRUE(oldest != std::string::npos && oldest < middle && middle < newest && newest != std::string::npos)
        << result;

    const Expected expected = expectedFor(logs_->counted, c.first, c.last);
    const ReadReport report = readReport(readFileBytes(out / "report.VQL"));
    EXPECT_EQ(std::vector<std::string>{}, report.problems);
    EXPECT_EQ("Analyzed period: from " + dayText(c.first) + " 00:00:00 to " + dayText(c.last) + " 23:59:59",
              report.period);

    std::map<std::string, std::array<std::int64_t, 3>> nodes;
    std::array<std::int64_t, 3> nodeTotals{};
    for (const auto& [address, node] : expected.nodes) {
      nodes[address] = {node.sessions, node.received, node.sent};
      nodeTotals = {nodeTotals[0] + node.sessions, nodeTotals[1] + node.received, nodeTotals[2] + node.sent};
    }
    EXPECT_FALSE(nodes.empty());
    EXPECT_EQ(nodes, report.nodes);
    EXPECT_EQ(nodeTotals, report.nodeTotals);
    EXPECT_EQ(expected.calls, report.calls);

    std::int64_t busiest = 0;
    for (const auto& [day, traffic] : expected.days) busiest = std::max(busiest, traffic.received + traffic.sent);
    std::vector<std::string> days;
    std::array<std::int64_t, 3> dayTotals{};
    for (const auto& [day, traffic] : expected.days) {
      days.push_back(day + " " + std::to_string(traffic.sessions) + "/" + std::to_string(traffic.received) + "/" +
                     std::to_string(traffic.sent) + "|" + barOf(traffic.received + traffic.sent, busiest));
      dayTotals = {dayTotals[0] + traffic.sessions, dayTotals[1] + traffic.received, dayTotals[2] + traffic.sent};
    }
    EXPECT_EQ(days, report.days);
    EXPECT_EQ(dayTotals, report.dayTotals);
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, RotatedLogs, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
