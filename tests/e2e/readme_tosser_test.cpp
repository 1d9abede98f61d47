// The README's tosser example, run as it is written: its set-up commands,
// its configuration files, the log rotation that runs the reports and its
// crontab's commands are read out of README.md, between
// "<!-- readme-test: ... -->" and "<!-- /readme-test -->". Only the paths
// are moved into a temporary directory, and the owner ftn becomes the user
// the reports and the crontab's commands run as. The real logrotate rotates
// a week's log twice; after each rotation each flavour's netmail and
// echomail report of exactly that week must reach CrashMail's areas, and a
// repeat of them must not, so the example cannot go stale.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/crashmail_support.h"
#include "e2e/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// Everything of the example's below these moves into the test's directory.
constexpr std::string_view MovedRoots[] = {"/etc/fido",      "/etc/logrotate.d", "/var/spool/ftn",
                                           "/var/log/binkd", "/var/log/fido",    "/usr/local/bin"};
constexpr std::string_view ExampleOwner = "ftn:ftn";
// How the rotation's script runs a report as the owner.
constexpr std::string_view ExampleRunAsOwner = "runuser -u ftn -- ";
// Where the example's rotation stanza lives.
constexpr std::string_view RotationDir = "/etc/logrotate.d";

// A marked block of the README, without its fence lines.
struct ExampleBlock {
  std::string kind;  // "commands", "crontab" or "file <path>"
  std::string text;  // the lines, each ending in LF
};

// The marked blocks in README order. On a marker without its fenced block
// or its end marker, *problem says which and where.
std::vector<ExampleBlock> exampleBlocks(const std::string& readme, std::string* problem) {
  constexpr std::string_view Start = "<!-- readme-test: ";
  constexpr std::string_view End = "<!-- /readme-test -->";
  std::vector<std::string> lines;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::vector<ExampleBlock> blocks;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(Start, 0) != 0) continue;
    const std::size_t close = line.find(" -->", Start.size());
    if (close == std::string::npos) {
      *problem = "unclosed marker at README line " + std::to_string(i + 1);
      return blocks;
    }
    ExampleBlock block{.kind = line.substr(Start.size(), close - Start.size()), .text = ""};
    if (i + 1 >= lines.size() || lines[i + 1] != "```") {
      *problem = "no ``` right below the marker at README line " + std::to_string(i + 1);
      return blocks;
    }
    std::size_t j = i + 2;
    while (j < lines.size() && lines[j] != "```") block.text += lines[j++] + "\n";
    if (j + 1 >= lines.size() || lines[j + 1] != End) {
      *problem = "no " + std::string(End) + " right below the block of README line " + std::to_string(i + 1);
      return blocks;
    }
    blocks.push_back(block);
    i = j + 1;
  }
  return blocks;
}

bool isPathCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '/' || c == '.' || c == '-' || c == '_';
}

// The text with every path under one of the moved roots put under root.
std::string movePaths(std::string_view text, const fs::path& root) {
  std::string moved;
  for (std::size_t i = 0; i < text.size();) {
    bool found = false;
    if (i == 0 || !isPathCharacter(text[i - 1])) {
      for (std::string_view from : MovedRoots) {
        const std::size_t end = i + from.size();
        if (text.substr(i, from.size()) == from &&
            (end == text.size() || text[end] == '/' || !isPathCharacter(text[end]))) {
          moved += root.string();
          moved += from;
          i = end;
          found = true;
          break;
        }
      }
    }
    if (!found) moved += text[i++];
  }
  return moved;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The words of a line; "..." is one word, without its quotes.
std::vector<std::string> quotedWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      words.push_back(line.substr(i + 1, end == std::string::npos ? end : end - i - 1));
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = line.find_first_of(" \t", i);
      words.push_back(line.substr(i, end == std::string::npos ? end : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return words;
}

std::vector<std::vector<std::string>> lineWords(const std::string& text) {
  std::vector<std::vector<std::string>> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words = quotedWords(line);
    if (!words.empty() && words[0][0] != ';' && words[0][0] != '#') result.push_back(words);
  }
  return result;
}

// A crontab line: a NAME=value setting, or five time fields and a command.
struct CrontabLine {
  std::string setting;  // NAME=value, or empty
  std::string command;  // the rest behind the time fields, or empty
};

std::vector<CrontabLine> crontabLines(const std::string& text) {
  std::vector<CrontabLine> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && line.find_first_of(" \t", first) > equals) {
      result.push_back({.setting = line.substr(first), .command = ""});
      continue;
    }
    std::size_t at = first;
    for (int field = 0; field < 5 && at != std::string::npos; ++field) {
      at = line.find_first_not_of(" \t", line.find_first_of(" \t", at));
    }
    result.push_back({.setting = "", .command = at == std::string::npos ? "" : line.substr(at)});
  }
  return result;
}

std::string fileOrNote(const std::string& path) { return fs::exists(path) ? readFileBytes(path) : "(no " + path + ")"; }

// The example's blocks with their paths moved under root.
struct Example {
  std::string commands;
  std::string crontab;
  std::map<std::string, std::string> files;  // moved path: text
  std::string rotation;                      // the logrotate stanza, moved
  std::string problem;                       // a block of no known kind
};

Example movedExample(const std::vector<ExampleBlock>& blocks, const fs::path& root, const std::string& owner,
                     const std::string& runAsOwner) {
  Example example;
  for (const ExampleBlock& block : blocks) {
    if (block.kind == "commands") {
      example.commands += replaceAll(movePaths(block.text, root), ExampleOwner, owner);
    } else if (block.kind == "crontab") {
      example.crontab += movePaths(block.text, root);
    } else if (block.kind.rfind(std::string("file ") + std::string(RotationDir) + "/", 0) == 0) {
      example.rotation = replaceAll(movePaths(block.text, root), ExampleRunAsOwner, runAsOwner);
    } else if (block.kind.rfind("file ", 0) == 0) {
      example.files[movePaths(block.kind.substr(5), root)] = movePaths(block.text, root);
    } else {
      example.problem += "unknown README block kind: " + block.kind + "\n";
    }
  }
  return example;
}

// The stanza's log (its first word) and its postrotate script.
struct Rotation {
  std::string log;
  std::string script;
};

Rotation rotationOf(const std::string& stanza) {
  Rotation rotation;
  std::istringstream in(stanza);
  bool inScript = false;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = quotedWords(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (rotation.log.empty()) {
      rotation.log = words[0];
    } else if (words[0] == "postrotate") {
      inScript = true;
    } else if (words[0] == "endscript") {
      inScript = false;
    } else if (inScript) {
      rotation.script += line + "\n";
    }
  }
  return rotation;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What a report configuration asks for.
struct Report {
  std::string logFile;
  std::string area = "NETMAIL";  // AREANAME, or the tosser's netmail area
  std::string recipient;         // SYSOP for netmail, All for echomail
};

Report reportOf(const std::string& config) {
  Report report;
  std::string sysop;
  for (const std::vector<std::string>& words : lineWords(config)) {
    if (words[0] == "LOGFILE" && words.size() > 1) report.logFile = words[1];
    if (words[0] == "AREANAME" && words.size() > 1) report.area = words[1];
    if (words[0] == "SYSOP") {
      sysop.clear();
      for (std::size_t i = 1; i < words.size(); ++i) sysop += (i > 1 ? " " : "") + words[i];
    }
  }
  report.recipient = report.area == "NETMAIL" ? sysop : "All";
  return report;
}

// Where the tosser looks and writes, from its configuration.
struct Tosser {
  std::string inbound;
  std::string logFile;
  std::map<std::string, std::string> areaDirs;  // tag (NETMAIL too): directory
};

Tosser tosserOf(const std::string& prefs) {
  Tosser tosser;
  for (const std::vector<std::string>& words : lineWords(prefs)) {
    if (words[0] == "INBOUND" && words.size() > 1) tosser.inbound = words[1];
    if (words[0] == "LOGFILE" && words.size() > 1) tosser.logFile = words[1];
    if ((words[0] == "AREA" || words[0] == "NETMAIL") && words.size() > 4) {
      tosser.areaDirs[words[1]] = words[4];
    }
  }
  return tosser;
}

// Who the reports and the crontab's commands run as: the test's own user,
// or nobody when the test runs as root, who would pass over every file
// permission the example must get right (CrashMail, for one, locks its
// configuration with a file beside it).
struct CronUser {
  uid_t uid = 0;
  gid_t gid = 0;
  bool switched = false;  // the commands run through setpriv as uid and gid
  std::string name;       // for runuser, when switched
};

CronUser cronUser() {
  if (::getuid() != 0) return {.uid = ::getuid(), .gid = ::getgid(), .switched = false, .name = ""};
  constexpr uid_t Nobody = 65534;
  return {.uid = Nobody, .gid = Nobody, .switched = true, .name = "nobody"};
}

// What the rotation's script runs a report through: runuser as root; as
// anyone else logrotate and its script already run as the test's user.
std::string runAsText(const CronUser& user) { return user.switched ? "runuser -u " + user.name + " -- " : ""; }

std::string ownerText(const CronUser& user) { return std::to_string(user.uid) + ":" + std::to_string(user.gid); }

// Gives the file to the cron user, as binkd's package gives its log to ftn.
void giveTo(const CronUser& user, const fs::path& path) {
  if (user.switched && ::chown(path.c_str(), user.uid, user.gid) != 0) {
    throw std::runtime_error("cannot chown " + path.string());
  }
}

// The command as cron runs it: as the user, by /bin/sh, in the user's home,
// with the crontab's settings and little else in its environment.
RunResult runAsCron(const CronUser& user, const std::string& command, const std::vector<std::string>& settings,
                    const fs::path& home) {
  RunOptions cron;
  if (user.switched) {
    cron.args = {"--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid), "--clear-groups", "env"};
  }
  cron.args.insert(cron.args.end(), {"-i", "HOME=" + home.string(), "SHELL=/bin/sh"});
  // The sanitizer build's settings are the test's, not the example's.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) cron.args.push_back(std::string(name) + "=" + value);
  }
  cron.args.insert(cron.args.end(), settings.begin(), settings.end());
  cron.args.insert(cron.args.end(), {"/bin/sh", "-c", command});
  cron.workDir = home;
  return runExecutable(user.switched ? "setpriv" : "env", cron);
}

// A week of binkd's log: its first session on the week's first day, its
// last on the seventh; week 0 starts on 7 December.
std::string weekLog(int week) {
  const auto day = [&](int offset) {
    const int d = 7 + 7 * week + offset;
    return std::string(d < 10 ? "0" : "") + std::to_string(d);
  };
  return "\n"
         "+ " +
         day(0) +
         " Dec 00:10:00 [100] addr: 2:5020/200@fidonet\n"
         "+ " +
         day(0) +
         " Dec 00:10:02 [100] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)\n"
         "+ " +
         day(0) +
         " Dec 00:10:03 [100] done (to 2:5020/200@fidonet, OK, S/R: 0/1 (0/1346 bytes))\n"
         "+ " +
         day(6) +
         " Dec 23:50:00 [200] addr: 2:5020/300@fidonet\n"
         "+ " +
         day(6) +
         " Dec 23:50:05 [200] sent: /var/spool/ftn/outb/139c012c.out (870, 870.00 CPS, "
         "2:5020/300@fidonet)\n";
}

// The period line of the report of weekLog(week).
std::string weekPeriod(int week) {
  const int first = 7 + 7 * week;
  return "Analyzed period: from " + std::string(first < 10 ? "0" : "") + std::to_string(first) + " Dec 00:10:00 to " +
         std::to_string(first + 6) + " Dec 23:50:05";
}

// The periods of our messages in each area (NETMAIL too), with their
// recipients: "recipient: period".
std::map<std::string, std::vector<std::string>> arrivedReports(const Tosser& tosser) {
  std::map<std::string, std::vector<std::string>> arrived;
  for (const auto& [area, areaDir] : tosser.areaDirs) {
    for (const fs::path& path : messagesOfOurs(areaDir)) {
      const std::string message = readFileBytes(path);
      const std::size_t at = message.find("Analyzed period: ");
      const std::string period =
          at == std::string::npos ? "(no period)" : message.substr(at, message.find('\r', at) - at);
      arrived[area].push_back(readStoredMessage(path).toName + ": " + period);
    }
  }
  for (auto& [area, reports] : arrived) std::sort(reports.begin(), reports.end());
  return arrived;
}

class ReadmeTosserExample : public testing::TestWithParam<Flavour> {};

TEST_P(ReadmeTosserExample, EachRotatedWeekReachesItsAreasOnce) {
  const Flavour flavour = GetParam();
  std::string problem;
  const std::vector<ExampleBlock> blocks =
      exampleBlocks(readFileBytes(fs::path(VOQL_SOURCE_DIR) / "README.md"), &problem);
  ASSERT_EQ("", problem);
  TempDir dir;
  const CronUser user = cronUser();
  const Example example = movedExample(blocks, dir.path(), ownerText(user), runAsText(user));
  ASSERT_EQ("", example.problem);
  ASSERT_NE("", example.commands) << "no <!-- readme-test: commands --> block";
  ASSERT_NE("", example.crontab) << "no <!-- readme-test: crontab --> block";
  ASSERT_NE("", example.rotation) << "no <!-- readme-test: file " << RotationDir << "/... --> block";
  const auto otherFlavour = [&](const std::string& text) {
    return flavour == Flavour::Dos ? text : replaceAll(text, "voql-dos", "voql-os2");
  };
  const std::string stanza = otherFlavour(example.rotation);
  const Rotation rotation = rotationOf(stanza);
  ASSERT_NE("", rotation.script) << "no postrotate script in the rotation:\n" << stanza;

  std::vector<Report> reports;
  std::string prefs;
  for (const auto& [path, text] : example.files) {
    if (endsWith(path, ".prefs")) {
      prefs = text;
    } else if (endsWith(path, ".cfg")) {
      reports.push_back(reportOf(text));
    }
  }
  ASSERT_NE("", prefs) << "no crashmail .prefs file among the README's blocks";
  const Tosser tosser = tosserOf(prefs);
  ASSERT_NE("", tosser.inbound);
  ASSERT_EQ(1u, tosser.areaDirs.count("BAD"));
  const auto isNetmail = [](const Report& report) { return report.area == "NETMAIL"; };
  ASSERT_TRUE(std::any_of(reports.begin(), reports.end(), isNetmail)) << "no netmail report";
  ASSERT_TRUE(std::any_of(reports.begin(), reports.end(), std::not_fn(isNetmail))) << "no echomail report";
  // Each report reads the week the rotation just moved aside.
  for (const Report& report : reports) EXPECT_EQ(rotation.log + ".1", report.logFile);

  // What the example finds on the system: binkd's log directory, logrotate's
  // directory, and the programs installed under /usr/local/bin. The
  // directories on the way are open to all, as the system's are.
  fs::permissions(dir.path(),
                  fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::create_directories(fs::path(rotation.log).parent_path());
  giveTo(user, fs::path(rotation.log).parent_path());
  const fs::path rotationFile = movePaths(std::string(RotationDir) + "/binkd", dir.path());
  fs::create_directories(rotationFile.parent_path());
  const fs::path programs = movePaths("/usr/local/bin", dir.path());
  fs::create_directories(programs);
  fs::copy_file(VOQL_DOS_BIN, programs / "voql-dos");
  fs::copy_file(VOQL_OS2_BIN, programs / "voql-os2");

  RunOptions setUp;
  setUp.args = {"-e", "-c", example.commands};
  setUp.workDir = dir.path();
  const RunResult made = runExecutable("sh", setUp);
  ASSERT_EQ(0, made.exitCode) << example.commands << made;
  for (const auto& [path, text] : example.files) {
    ASSERT_TRUE(fs::is_directory(fs::path(path).parent_path())) << "the set-up commands make no directory for " << path;
    writeFile(path, text);
  }
  writeFile(rotationFile, stanza);

  // The home holds no crashmail.prefs: the commands must name the file.
  const fs::path home = dir / "home";
  fs::create_directories(home);
  giveTo(user, home);
  std::vector<std::string> settings;
  std::vector<std::string> commands;
  for (const CrontabLine& line : crontabLines(example.crontab)) {
    if (!line.setting.empty()) {
      settings.push_back(line.setting);
    } else {
      commands.push_back(otherFlavour(line.command));
    }
  }
  ASSERT_FALSE(commands.empty()) << "no command in the crontab";
  const auto runCrontab = [&] {
    for (const std::string& command : commands) {
      SCOPED_TRACE(command);
      const RunResult ran = runAsCron(user, command, settings, home);
      EXPECT_EQ(0, ran.exitCode) << ran << "\ncrashmail log:\n" << fileOrNote(tosser.logFile);
      // Quiet when all went well, so that cron mails nothing.
      EXPECT_EQ("", ran.output) << ran;
    }
  };

  // logrotate and its script as the system runs them: as root (or the
  // owner of the log), with the system's path and the programs under
  // /usr/local/bin.
  RunOptions system;
  system.environment = {{"PATH", programs.string() + ":/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin"}};
  RunOptions rotate = system;
  rotate.args = {"--verbose", "--state", (dir / "logrotate.state").string(), "--force", rotationFile.string()};

  std::map<std::string, std::vector<std::string>> expected;  // area: "recipient: period"
  for (int week = 0; week < 2; ++week) {
    SCOPED_TRACE("week " + std::to_string(week));
    writeFile(rotation.log, weekLog(week));
    giveTo(user, rotation.log);
    const RunResult rotated = runExecutable("logrotate", rotate);
    ASSERT_EQ(0, rotated.exitCode) << stanza << rotated;
    // The reports keep quiet in the rotation's script, as in cron.
    EXPECT_EQ(std::string::npos, rotated.output.find("Vorquel")) << rotated;
    EXPECT_EQ(weekLog(week), readFileBytes(rotation.log + ".1"));
    EXPECT_FALSE(fs::exists(rotation.log)) << "nocreate: binkd makes its log anew";
    if (week > 0) {
      EXPECT_TRUE(fs::exists(rotation.log + ".2.gz"));
    }
    runCrontab();

    SCOPED_TRACE("crashmail log:\n" + fileOrNote(tosser.logFile));
    EXPECT_TRUE(listDirectory(tosser.inbound).empty()) << joined(listDirectory(tosser.inbound));
    EXPECT_TRUE(messagesOfOurs(tosser.areaDirs.at("BAD")).empty());
    for (const Report& report : reports) {
      expected[report.area].push_back(report.recipient + ": " + weekPeriod(week));
      std::sort(expected[report.area].begin(), expected[report.area].end());
    }
    EXPECT_EQ(expected, arrivedReports(tosser));
  }
  for (const auto& [area, areaDir] : tosser.areaDirs) {
    for (const fs::path& path : messagesOfOurs(areaDir)) {
      const std::string flavourMark = std::string(" (") + flavourLabel(flavour) + ")\r";
      EXPECT_NE(std::string::npos, readFileBytes(path).find(flavourMark))
          << "the report of the other flavour in " << area;
    }
  }

  // The script run again twice in one second, on the same week: the same
  // reports with the same MSGIDs. The tosser's duplicate check drops the
  // echomail repeats; netmail is not checked for duplicates (the sysop
  // sees each repeat in the netmail area).
  RunOptions repeat = system;
  repeat.fakeTime = FixedClock;
  repeat.args = {"-e", "-c", rotation.script};
  for (int run = 0; run < 2; ++run) {
    const RunResult repeated = runExecutable("sh", repeat);
    ASSERT_EQ(0, repeated.exitCode) << rotation.script << repeated;
  }
  runCrontab();
  SCOPED_TRACE("crashmail log:\n" + fileOrNote(tosser.logFile));
  EXPECT_TRUE(listDirectory(tosser.inbound).empty()) << joined(listDirectory(tosser.inbound));
  for (const Report& report : reports) {
    const int copies = report.area == "NETMAIL" ? 2 : 1;
    for (int i = 0; i < copies; ++i) expected[report.area].push_back(report.recipient + ": " + weekPeriod(1));
    std::sort(expected[report.area].begin(), expected[report.area].end());
  }
  EXPECT_EQ(expected, arrivedReports(tosser));
}

// The lines of a text that are neither blank nor a comment (starting with
// ";" or "#"), kept as they are.
std::string settingLines(const std::string& text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    kept += line + "\n";
  }
  return kept;
}

// The installed examples are the README's echomail report and rotation,
// with comments: what the sysop copies from either works the same.
TEST(InstalledExamples, AreTheReadmesBlocks) {
  std::string problem;
  const std::vector<ExampleBlock> blocks =
      exampleBlocks(readFileBytes(fs::path(VOQL_SOURCE_DIR) / "README.md"), &problem);
  ASSERT_EQ("", problem);
  std::map<std::string, std::string> readme;  // block kind: text
  for (const ExampleBlock& block : blocks) readme[block.kind] = block.text;
  const fs::path examples = fs::path(VOQL_SOURCE_DIR) / "doc" / "examples";
  const std::pair<const char*, const char*> pairs[] = {
      {"voql.cfg", "file /etc/fido/report-echo.cfg"},
      {"logrotate.binkd", "file /etc/logrotate.d/binkd"},
  };
  for (const auto& [installed, kind] : pairs) {
    SCOPED_TRACE(installed);
    ASSERT_EQ(1u, readme.count(kind)) << "no README block " << kind;
    EXPECT_EQ(settingLines(readme[kind]), settingLines(readFileBytes(examples / installed)));
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, ReadmeTosserExample, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
