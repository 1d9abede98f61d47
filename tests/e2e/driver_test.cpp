// The run driver end to end: banner, usage, configuration errors and the
// I/O error report, in both flavours, with the console not a terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

// Five upper half blocks in UTF-8.
const std::string Block = "\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80";

// What both flavours write first, on a console that is not a terminal: no
// escape sequences, the half blocks in UTF-8 as on a terminal, LF line ends.
std::string banner(Flavour flavour) {
  return "\n" + Block + "  Vorquel. v0.12 (" + flavourLabel(flavour) + ")\n" + Block +
         "  Traffic report for the binkd mailer\n";
}

std::string executableName(Flavour flavour) { return flavour == Flavour::Dos ? "voql-dos" : "voql-os2"; }

// "{exe}" stands for the flavour's executable name.
std::string forFlavour(std::string text, Flavour flavour) {
  const std::string placeholder = "{exe}";
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
    text.replace(at, placeholder.size(), executableName(flavour));
  }
  return text;
}

struct DriverCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<std::string> directories;
  std::vector<std::string> args;
  int exitCode;
  std::string output;  // standard output behind the banner
  std::string errors;  // standard error: why the run ended, if it did early
};

const std::string Log =
    "\n"
    "+ 16 Dec 14:39:09 [26588] addr: 2:5020/200@fidonet\n"
    "+ 16 Dec 14:39:11 [26588] rcvd: d6a0b9ec.pkt (1346, 1346.00 CPS, 2:5020/200@fidonet)\n";

// A fatal exit ends standard output's line there and says the rest on
// standard error.
const DriverCase Cases[] = {
    {"NoArgument", {}, {}, {}, 1, "\n", "USAGE: {exe} ConfigFile\n\n"},
    {"QuestionMark", {}, {}, {"?"}, 1, "\n", "USAGE: {exe} ConfigFile\n\n"},
    {"SlashQuestionMark", {}, {}, {"/?"}, 1, "\n", "USAGE: {exe} ConfigFile\n\n"},
    {"WildcardInPath", {{"week1.cfg", "LOGFILE x\n"}}, {}, {"week?.cfg"}, 1, "\n", "USAGE: {exe} ConfigFile\n\n"},
    {"HelpWithQuestionMark", {}, {}, {"--help?"}, 1, "\n", "USAGE: {exe} ConfigFile\n\n"},
    // Only the exact options are options; anything else names a file.
    {"HelpInCapitals", {}, {}, {"--HELP"}, 2, "\n  Config file: --HELP\n\n", "File --HELP not found.\n\n"},
    {"VersionInLowerCase", {}, {}, {"-v"}, 2, "\n  Config file: -v\n\n", "File -v not found.\n\n"},
    {"MissingConfig",
     {},
     {},
     {"nothere.cfg"},
     2,
     "\n  Config file: nothere.cfg\n\n",
     "File nothere.cfg not found.\n\n"},
    {"SecondArgumentIgnored",
     {},
     {},
     {"nothere.cfg", "?"},
     2,
     "\n  Config file: nothere.cfg\n\n",
     "File nothere.cfg not found.\n\n"},
    // Upper-cased, the path would name another file on this host.
    {"PathShownAsTyped",
     {{"FIDO/WEEK.CFG", "LOGFILE x\n"}},
     {},
     {"fido/Week.cfg"},
     2,
     "\n  Config file: fido/Week.cfg\n\n",
     "File fido/Week.cfg not found.\n\n"},
    {"ConfigPathThroughAFile",
     {{"week.cfg", "LOGFILE x\n"}},
     {},
     {"week.cfg/week.cfg"},
     2,
     "\n  Config file: week.cfg/week.cfg\n\n",
     "File week.cfg/week.cfg not found.\n\n"},
    {"ConfigIsADirectory",
     {},
     {"week.cfg"},
     {"week.cfg"},
     2,
     "\n  Config file: week.cfg\n\n",
     "File week.cfg cannot be read: Is a directory.\n\n"},
    {"NoLogFile",
     {{"fido/Week.cfg", "ADDRESS 2:5020/100\r\n"}},
     {},
     {"fido/Week.cfg"},
     3,
     "\n  Config file: fido/Week.cfg\n\n",
     "\"LOGFILE\" not defined in fido/Week.cfg\n\n"},
    {"NoAddressInPacketMode",
     {{"fido/Week.cfg", "LOGFILE binkd.log\r\n"}},
     {},
     {"fido/Week.cfg"},
     4,
     "\n  Config file: fido/Week.cfg\n\n",
     "\"ADDRESS\" not defined in fido/Week.cfg\n\n"},
    {"LogFileAndAddressMissing",
     {{"week.cfg", "SYSOP Joe\r\n"}},
     {},
     {"week.cfg"},
     3,
     "\n  Config file: week.cfg\n\n",
     "\"LOGFILE\" not defined in week.cfg\n\n"},
    {"EmptyConfig",
     {{"week.cfg", ""}},
     {},
     {"week.cfg"},
     3,
     "\n  Config file: week.cfg\n\n",
     "\"LOGFILE\" not defined in week.cfg\n\n"},
    {"LogFileJoinedByEqualsSign",
     {{"week.cfg", "LOGFILE=binkd.log\nASCIIOUT\n"}},
     {},
     {"week.cfg"},
     3,
     "\n  Config file: week.cfg\n\n",
     "\"LOGFILE\" not defined in week.cfg\n\n"},
    {"MissingLog",
     {{"week.cfg", "LOGFILE logs/Binkd.log\nASCIIOUT\n"}, {"LOGS/BINKD.LOG", Log}},
     {},
     {"week.cfg"},
     6,
     "\n  Config file: week.cfg\nAnalysing log: logs/Binkd.log\n\n",
     "File logs/Binkd.log not found.\n\n"},
    {"LogIsADirectory",
     {{"week.cfg", "LOGFILE logs\nASCIIOUT\n"}},
     {"logs"},
     {"week.cfg"},
     6,
     "\n  Config file: week.cfg\nAnalysing log: logs\n\n",
     "File logs cannot be read: Is a directory.\n\n"},
    {"AsciiRunWithoutAddress",
     {{"week.cfg", "LOGFILE binkd.log\nASCIIOUT\n"}, {"binkd.log", Log}},
     {},
     {"week.cfg"},
     0,
     "\n  Config file: week.cfg\nAnalysing log: binkd.log\n Process line: 3 total lines\n"
     "  Output type: ASCII\n  Written: ./week.VQL\n",
     ""},
};

class DriverTest : public testing::TestWithParam<std::tuple<Flavour, DriverCase>> {};

// Each stream on its own pipe, then both on one (2>&1): there the console
// reads as one text, the message behind the output it ends.
TEST_P(DriverTest, ExitCodeAndConsoleBytes) {
  const auto& [flavour, c] = GetParam();
  TempDir dir;
  for (const std::string& name : c.directories) std::filesystem::create_directories(dir / name);
  for (const auto& [name, bytes] : c.files) writeFile(dir / name, bytes);
  RunOptions options;
  options.args = c.args;
  options.workDir = dir.path();
  options.separateErrors = true;
  RunResult result = runFlavour(flavour, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(c.exitCode, result.exitCode) << result;
  EXPECT_EQ(banner(flavour) + forFlavour(c.output, flavour), result.output);
  EXPECT_EQ(forFlavour(c.errors, flavour), result.errors);

  options.separateErrors = false;
  result = runFlavour(flavour, options);
  EXPECT_EQ(c.exitCode, result.exitCode) << result;
  EXPECT_EQ(banner(flavour) + forFlavour(c.output + c.errors, flavour), result.output);
}

std::string caseName(const testing::TestParamInfo<DriverTest::ParamType>& info) {
  return flavourName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverTest,
                         testing::Combine(testing::Values(Flavour::Dos, Flavour::Os2), testing::ValuesIn(Cases)),
                         caseName);

class FlavourTest : public testing::TestWithParam<Flavour> {};

// Asked for, the help text or the version line on standard output, no
// banner, exit code 0; further arguments are ignored.
TEST_P(FlavourTest, HelpAndVersion) {
  const Flavour flavour = GetParam();
  const std::string help =
      "USAGE: {exe} ConfigFile\n"
      "Writes a traffic report of a binkd log as the configuration file says.\n"
      "\n"
      "  --help, -h          this text\n"
      "  --version, -V       program name, version and platform\n"
      "  --check ConfigFile  what is wrong in the configuration, one finding a\n"
      "                      line (exit code 0: nothing, 1: findings); writes nothing\n"
      "\n"
      "Configuration: one keyword per line (any case), blanks, the value.\n"
      "  LOGFILE  path      the binkd log (required); with * ? or [ a pattern: every\n"
      "                     log it matches, oldest first (e.g. /var/log/binkd/binkd*)\n"
      "  ADDRESS  address   own address (required for a packet)\n"
      "  OPTIONS  letters   tables in order (default S): S sessions, M mail transfer,\n"
      "                     C call outcomes, D traffic per day: sessions, bytes and a\n"
      "                     bar per day, a day being a line stamp's date (07 Dec);\n"
      "                     H the same per hour of day; e.g. OPTIONS SMCDH\n"
      "  ASCIIOUT           a text report <config name>.VQL, not a packet\n"
      "  PKTPATH  dir       where the report or packet goes (default: here)\n"
      "  PKTFROM  address   the packet's origin (default: ADDRESS)\n"
      "  AREANAME tag       echo area; without it the report is netmail\n"
      "  SYSOP    name      netmail recipient\n"
      "  FROMNAME name      sender name (default: voQL)\n"
      "  SUBJECT  text      subject (default: File <log name> statistic)\n"
      "  ORIGIN   text      origin line text (default: This report created by voQL)\n"
      "  CHARSET  set       the report's characters: CP437 (default), CP866 or UTF-8\n"
      "  PERIOD   days      ALL (default), TODAY, YESTERDAY, WEEK (the 7 days before\n"
      "                     today), MONTH (the calendar month before) or 1 to 365 days\n"
      "\n"
      "Exit codes: 0 report written, 1 usage, 2 configuration file, 3 no LOGFILE,\n"
      "4 no ADDRESS or not valid, 6 log file, 7 the ASCII report would replace the\n"
      "log or the configuration; any other: a file operation failed. See voql(1).\n";
  const std::string version = "{exe} 0.12 (" + std::string(flavourLabel(flavour)) + ")\n";
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      {.args = {"--help"}, .output = help},
      {.args = {"-h"}, .output = help},
      {.args = {"--help", "week.cfg"}, .output = help},
      {.args = {"--version"}, .output = version},
      {.args = {"-V"}, .output = version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    RunOptions options;
    options.args = c.args;
    options.workDir = dir.path();
    options.separateErrors = true;
    const RunResult result = runFlavour(flavour, options);
    EXPECT_EQ(0, result.exitCode) << result;
    EXPECT_EQ(forFlavour(c.output, flavour), result.output);
    EXPECT_EQ("", result.errors);
  }
}

// --check: no banner, the findings on standard output, exit code 0 with
// none, 1 with some, 2 when the file cannot be read; nothing written.
TEST_P(FlavourTest, CheckConfiguration) {
  const Flavour flavour = GetParam();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {.name = "no finding", .args = {"--check", "week.cfg"}, .exitCode = 0, .output = "", .errors = ""},
      {.name = "findings",
       .args = {"--check", "typo.cfg", "--help"},
       .exitCode = 1,
       .output = "typo.cfg:3: \"PKTPAHT\" is no keyword: the line is ignored; did you mean PKTPATH?\n"
                 "typo.cfg:4: OPTIONS letter \"X\" selects no table (S, M, C, D, H do)\n"
                 "typo.cfg: argument \"--help\" behind the configuration file: a run ignores it\n",
       .errors = ""},
      // Standard output holds the findings alone: the message is on
      // standard error, with no empty line on standard output.
      {.name = "missing configuration",
       .args = {"--check", "nothere.cfg"},
       .exitCode = 2,
       .output = "",
       .errors = "File nothere.cfg not found.\n\n"},
      {.name = "no configuration named",
       .args = {"--check"},
       .exitCode = 1,
       .output = "",
       .errors = "USAGE: {exe} ConfigFile\n\n"},
      // Opened, then failing at the first read: the reason on standard
      // error, exit code 2 as for a file that cannot be opened, not the I/O
      // error report's code. The file is read as held (by its descriptor),
      // but named by the path as typed, never by the descriptor's
      // /proc/self/fd name: mem.cfg is a link to /proc/self/mem.
      {.name = "configuration that fails to read",
       .args = {"--check", "/proc/self/mem"},
       .exitCode = 2,
       .output = "",
       .errors = "File \"/proc/self/mem\": Input/output error\n"},
      {.name = "configuration that fails to read, through a link",
       .args = {"--check", "mem.cfg"},
       .exitCode = 2,
       .output = "",
       .errors = "File \"mem.cfg\": Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "in");
    writeFile(dir / "binkd.log", Log);
    writeFile(dir / "week.cfg", "LOGFILE binkd.log\r\nADDRESS 2:5020/100\r\nPKTPATH in\r\nSYSOP Max Sysop\r\n");
    writeFile(dir / "typo.cfg",
              "LOGFILE binkd.log\r\nADDRESS 2:5020/100\r\nPKTPAHT in\r\nOPTIONS SX\r\nSYSOP Max Sysop\r\n");
    std::filesystem::create_symlink("/proc/self/mem", dir / "mem.cfg");
    RunOptions options;
    options.args = c.args;
    options.workDir = dir.path();
    options.separateErrors = true;
    const RunResult result = runFlavour(flavour, options);
    EXPECT_EQ(c.exitCode, result.exitCode) << result;
    EXPECT_EQ(c.output, result.output);
    EXPECT_EQ(forFlavour(c.errors, flavour), result.errors);
    EXPECT_EQ((std::vector<std::string>{"binkd.log", "in", "mem.cfg", "typo.cfg", "week.cfg"}),
              listDirectory(dir.path()));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "in"));
  }
}

// --check keeps no finding once it is written, so 400,000 of them fit in
// the memory of a 10-line configuration: under a 20 MB address-space limit
// it still ends with exit code 1 and nothing on standard error.
TEST_P(FlavourTest, CheckInFixedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime reserves more address space than the limit";
#elif defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's runtime maps its shadow memory, terabytes of address
  // space, while the program is loaded: under any such limit the loader
  // fails before the run starts, and no lower limit measures --check.
  GTEST_SKIP() << "ThreadSanitizer's runtime maps terabytes of shadow memory before main, "
                  "past any address-space limit";
#else
  TempDir dir;
  std::filesystem::create_directories(dir / "in");
  writeFile(dir / "binkd.log", Log);
  std::string config = "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in\n";
  for (int i = 0; i < 400000; ++i) config += i % 2 == 0 ? "PKTPAHT in\n" : "x\n";
  config += "SYSOP Max Sysop\n";
  writeFile(dir / "week.cfg", config);
  RunOptions options;
  options.args = {"-c", "ulimit -v 20000; exec \"$0\" --check week.cfg > findings.txt", flavourBinary(GetParam())};
  options.workDir = dir.path();
  const RunResult result = runExecutable("sh", options);
  EXPECT_EQ(1, result.exitCode) << result;
  EXPECT_EQ("", result.output);
  const std::string findings = readFileBytes(dir / "findings.txt");
  EXPECT_TRUE(
      findings.starts_with("week.cfg:4: \"PKTPAHT\" is no keyword: the line is ignored; did you mean PKTPATH?\n"
                           "week.cfg:5: \"x\" is no keyword: the line is ignored\n"));
  EXPECT_TRUE(findings.ends_with("week.cfg:400003: \"x\" is no keyword: the line is ignored\n"));
#endif
}

// A writer blocked opening the FIFO that is the LOGFILE stays blocked
// through --check, which does not open it: its line is still there for the
// reader that opens the FIFO afterwards. Opening and closing it would let
// the writer go on into a pipe nobody reads, or kill it with SIGPIPE.
TEST_P(FlavourTest, CheckLeavesAFifoLogToItsWriter) {
  TempDir dir;
  std::filesystem::create_directories(dir / "in");
  const std::string fifo = (dir / "binkd.log").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  writeFile(dir / "week.cfg", "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in\nSYSOP Max Sysop\n");
  const pid_t writer = ::fork();
  ASSERT_LE(0, writer);
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
    static const char line[] = "+ 01 Jan 00:00:00 [1] line\n";
    const bool written = fd >= 0 && ::write(fd, line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
    ::_exit(written ? 0 : 1);
  }
  // Long enough for the writer to be waiting in its open.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  RunOptions options;
  options.args = {"--check", "week.cfg"};
  options.workDir = dir.path();
  options.separateErrors = true;
  const RunResult result = runFlavour(GetParam(), options);
  EXPECT_EQ(0, result.exitCode) << result;
  EXPECT_EQ(
      "week.cfg:1: note: LOGFILE \"binkd.log\" is a FIFO: left unopened, for opening or reading it can take "
      "data meant for a run\n",
      result.output);
  EXPECT_EQ("", result.errors);

  // A writer let go would be done by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(0, ::waitpid(writer, &status, WNOHANG)) << "the writer did not wait";

  // Cleaning up: a reader takes the line, and the writer ends well.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  std::string taken;
  for (int tries = 0; tries < 500 && taken.find('\n') == std::string::npos; ++tries) {
    char bytes[64];
    const ssize_t got = ::read(reader, bytes, sizeof bytes);
    if (got > 0) taken.append(bytes, static_cast<std::size_t>(got));
    if (got <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(reader);
  if (::waitpid(writer, &status, WNOHANG) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (::waitpid(writer, &status, WNOHANG) == 0) {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
  }
  EXPECT_EQ("+ 01 Jan 00:00:00 [1] line\n", taken);
}

// A configuration or log that is there but cannot be read is named with the
// system's reason, not as missing; the exit codes stay 2 and 6. make puts
// such a file at the path "Unread".
void expectCannotBeRead(Flavour flavour, const std::function<void(const std::filesystem::path&)>& make,
                        const std::string& reason) {
  const std::string message = "File Unread cannot be read: " + reason + ".\n\n";
  TempDir dir;
  make(dir / "Unread");
  writeFile(dir / "week.cfg", "LOGFILE Unread\nASCIIOUT\n");
  RunOptions options;
  options.workDir = dir.path();
  options.separateErrors = true;

  options.args = {"Unread"};
  RunResult result = runFlavour(flavour, options);
  EXPECT_EQ(2, result.exitCode) << result;
  EXPECT_EQ(banner(flavour) + "\n  Config file: Unread\n\n", result.output);
  EXPECT_EQ(message, result.errors);

  options.args = {"week.cfg"};
  result = runFlavour(flavour, options);
  EXPECT_EQ(6, result.exitCode) << result;
  EXPECT_EQ(banner(flavour) + "\n  Config file: week.cfg\nAnalysing log: Unread\n\n", result.output);
  EXPECT_EQ(message, result.errors);
}

TEST_P(FlavourTest, FileThatCannotBeReadNamesTheReason) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {.name = "a directory",
       .make = [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       .reason = "Is a directory"},
      {.name = "a link to itself",
       .make = [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
       .reason = "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectCannotBeRead(GetParam(), c.make, c.reason);
  }
}

TEST_P(FlavourTest, FileWithoutReadPermissionNamesTheReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
  expectCannotBeRead(
      GetParam(),
      [](const std::filesystem::path& p) {
        writeFile(p, "LOGFILE binkd.log\nASCIIOUT\n");
        std::filesystem::permissions(p, std::filesystem::perms::none);
      },
      "Permission denied");
}

// The last line of a run that did its job names the file it wrote, as the
// system takes the name (a backslash is shown as '/'); nothing goes to
// standard error.
TEST_P(FlavourTest, WrittenNamesTheOutputFile) {
  const Flavour flavour = GetParam();
  struct Case {
    const char* name;
    const char* config;
    const char* outputType;
    const char* written;  // the file, relative to the run's directory
  };
  const Case cases[] = {
      {.name = "packet, default PKTPATH",
       .config = "LOGFILE binkd.log\nADDRESS 2:5020/100\n",
       .outputType = ".PKT",
       .written = "./36E6C12F.PKT"},
      {.name = "packet, PKTPATH written the DOS way",
       .config = "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH out\\in\n",
       .outputType = ".PKT",
       .written = "out/in/36E6C12F.PKT"},
      {.name = "ASCII report, default PKTPATH",
       .config = "LOGFILE binkd.log\nASCIIOUT\n",
       .outputType = "ASCII",
       .written = "./Week.VQL"},
      {.name = "ASCII report, PKTPATH with a slash",
       .config = "LOGFILE binkd.log\nASCIIOUT\nPKTPATH out/in/\n",
       .outputType = "ASCII",
       .written = "out/in/Week.VQL"},
      // A colon is an ordinary character on this host: the file goes inside.
      {.name = "packet, PKTPATH ending in a colon",
       .config = "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in:\n",
       .outputType = ".PKT",
       .written = "in:/36E6C12F.PKT"},
      {.name = "ASCII report, PKTPATH ending in a colon",
       .config = "LOGFILE binkd.log\nASCIIOUT\nPKTPATH in:\n",
       .outputType = "ASCII",
       .written = "in:/Week.VQL"},
      {.name = "packet, PKTPATH a drive letter",
       .config = "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH C:\n",
       .outputType = ".PKT",
       .written = "C:/36E6C12F.PKT"},
      {.name = "ASCII report, PKTPATH a drive letter",
       .config = "LOGFILE binkd.log\nASCIIOUT\nPKTPATH C:\n",
       .outputType = "ASCII",
       .written = "C:/Week.VQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "out" / "in");
    std::filesystem::create_directories(dir / "in:");
    std::filesystem::create_directories(dir / "C:");
    writeFile(dir / "binkd.log", Log);
    writeFile(dir / "Week.cfg", c.config);
    RunOptions options;
    options.args = {"Week.cfg"};
    options.workDir = dir.path();
    options.fakeTime = FixedClock;
    options.separateErrors = true;
    const RunResult result = runFlavour(flavour, options);
    EXPECT_EQ(0, result.exitCode) << result;
    EXPECT_TRUE(result.output.ends_with(std::string(" total lines\n  Output type: ") + c.outputType +
                                        "\n  Written: " + c.written + "\n"))
        << result;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.written)) << c.written;
    // Nothing beside the directories, as "in:36E6C12F.PKT" would be.
    for (const std::string& name : listDirectory(dir.path())) {
      EXPECT_TRUE(name == "in:" || name == "C:" || name.find(':') == std::string::npos) << name;
    }
    EXPECT_EQ("", result.errors);
  }
}

// A file operation that fails ends the run through the flavour's I/O error
// report: a line end on standard output, the report on standard error.
TEST_P(FlavourTest, IoErrorReportOnStandardError) {
  const Flavour flavour = GetParam();
  struct Case {
    const char* name;
    const char* config;  // week.cfg, or nullptr to run on /proc/self/mem
    std::string output;  // behind the banner
    int dosNumber;
    const char* os2Operation;
    const char* cause;
  };
  const Case cases[] = {
      // The kernel refuses reads of /proc/self/mem at offset 0 with EIO.
      {.name = "reading the configuration",
       .config = nullptr,
       .output = "\n  Config file: /proc/self/mem\n\n",
       .dosNumber = 100,
       .os2Operation = "reading",
       .cause = "File \"/proc/self/mem\": Input/output error\n"},
      {.name = "creating the report",
       .config = "LOGFILE binkd.log\nASCIIOUT\nPKTPATH out\\missing\n",
       .output = "\n  Config file: week.cfg\nAnalysing log: binkd.log\n Process line: 3 total lines\n"
                 "  Output type: ASCII\n\n",
       .dosNumber = 3,
       .os2Operation = "creating",
       .cause = "File \"out/missing/week.VQL\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "binkd.log", Log);
    RunOptions options;
    options.args = {"/proc/self/mem"};
    if (c.config != nullptr) {
      writeFile(dir / "week.cfg", c.config);
      options.args = {"week.cfg"};
    }
    options.workDir = dir.path();
    options.separateErrors = true;
    const RunResult result = runFlavour(flavour, options);
    EXPECT_EQ(banner(flavour) + c.output, result.output);
    if (flavour == Flavour::Dos) {
      EXPECT_EQ(c.dosNumber, result.exitCode) << result;
      EXPECT_EQ("Runtime error " + std::to_string(c.dosNumber) + " at 0000:0000.\n" + c.cause, result.errors);
    } else {
      EXPECT_EQ(74, result.exitCode) << result;
      EXPECT_EQ(
          "Exception: input/output error while " + std::string(c.os2Operation) + ".\nProgram terminated.\n" + c.cause,
          result.errors);
    }
  }
}

// An ASCII report into a directory that does not exist: the run ends with
// the creation that failed and its reason.
TEST_P(FlavourTest, ReportIntoAMissingDirectory) {
  const Flavour flavour = GetParam();
  TempDir dir;
  writeFile(dir / "week.cfg", "LOGFILE binkd.log\nASCIIOUT\nPKTPATH out\\missing\n");
  writeFile(dir / "binkd.log", Log);
  const RunResult result = runOnWeekConfig(flavour, dir.path());
  EXPECT_EQ(flavour == Flavour::Dos ? 3 : 74, result.exitCode) << result;
  EXPECT_NE(std::string::npos, result.output.find("File \"out/missing/week.VQL\": No such file or directory\n"))
      << result;
  EXPECT_EQ((std::vector<std::string>{"binkd.log", "week.cfg"}), listDirectory(dir.path()));
}

// On a terminal: ANSI colours (white on red, blue on black, each block
// followed by a reset to the terminal's own colours), the half blocks as
// UTF-8, and the progress count rewritten in place at column 16.
TEST_P(FlavourTest, ConsoleOnATerminal) {
  const Flavour flavour = GetParam();
  const std::string blocks = "\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80";
  const std::string terminalBanner = "\r\n\x1b[25;97m\x1b[41m" + blocks + "\x1b[0m  Vorquel. v0.12 (" +
                                     flavourLabel(flavour) + ")\r\n\x1b[25;34m\x1b[40m" + blocks +
                                     "\x1b[0m  Traffic report for the binkd mailer\r\n";
  TempDir dir;
  RunOptions options;
  options.terminal = true;
  options.workDir = dir.path();
  RunResult result = runFlavour(flavour, options);
  EXPECT_EQ(1, result.exitCode) << result;
  EXPECT_EQ(terminalBanner + forFlavour("\r\nUSAGE: {exe} ConfigFile\r\n\r\n", flavour), result.output);

  std::string log;
  for (int i = 1; i <= 250; ++i) log += "+ 16 Dec 14:39:09 [26588] line " + std::to_string(i) + "\n";
  writeFile(dir / "week.cfg", "LOGFILE binkd.log\nASCIIOUT\n");
  writeFile(dir / "binkd.log", log);
  options.args = {"week.cfg"};
  result = runFlavour(flavour, options);
  EXPECT_EQ(0, result.exitCode) << result;
  EXPECT_EQ(terminalBanner +
                "\r\n  Config file: week.cfg\r\nAnalysing log: binkd.log\r\n"
                "\x1b[1G Process line: \x1b[16G100\x1b[16G200\x1b[16G250 total lines\r\n"
                "  Output type: ASCII\r\n  Written: ./week.VQL\r\n",
            result.output);

  // The messages on standard error stand where they stood when everything
  // went to standard output: a fatal message and an I/O error report.
  options.args = {"missing.cfg"};
  result = runFlavour(flavour, options);
  EXPECT_EQ(2, result.exitCode) << result;
  EXPECT_EQ(terminalBanner + "\r\n  Config file: missing.cfg\r\n\r\nFile missing.cfg not found.\r\n\r\n",
            result.output);

  options.args = {"/proc/self/mem"};
  result = runFlavour(flavour, options);
  const std::string report = flavour == Flavour::Dos
                                 ? "Runtime error 100 at 0000:0000.\r\n"
                                 : "Exception: input/output error while reading.\r\nProgram terminated.\r\n";
  EXPECT_EQ(flavour == Flavour::Dos ? 100 : 74, result.exitCode) << result;
  // The report first resets the colours on standard output, as it always did.
  EXPECT_EQ(terminalBanner + "\r\n  Config file: /proc/self/mem\r\n\x1b[0m\r\n" + report +
                "File \"/proc/self/mem\": Input/output error\r\n",
            result.output);
}

// --check on what a terminal must not be given and on files that never
// end: a line's escape sequences and invisible characters are shown
// escaped, and a device as the configuration is named, not read.
TEST_P(FlavourTest, CheckShowsLinesSafelyAndReadsNoDevice) {
  struct Case {
    const char* name;
    std::string config;  // empty: the argument names a device
    std::string argument;
    int exitCode;
    std::string output;
    std::string errors;
  };
  const std::string good = "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in\nSYSOP Max Sysop\n";
  const Case cases[] = {
      {"escape sequences", good + "\x1b[2J\x1b]0;pwned\x07 x\n", "week.cfg", 1,
       // The line's leading ESC goes with the trimming, as the run trims it.
       "week.cfg:5: \"[2J\\x1b]0;pwned\\x07\" is no keyword: the line is ignored\n", ""},
      {"a byte order mark inside the file", good + "\xEF\xBB\xBFOPTIONS S\n", "week.cfg", 1,
       "week.cfg:5: \"\\u{feff}OPTIONS\" is no keyword: the line is ignored\n", ""},
      {"/dev/zero", "", "/dev/zero", 2, "", "File /dev/zero is a device: not read.\n\n"},
      {"/dev/full", "", "/dev/full", 2, "", "File /dev/full is a device: not read.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir / "in");
    writeFile(dir / "binkd.log", Log);
    if (!c.config.empty()) writeFile(dir / "week.cfg", c.config);
    RunOptions options;
    options.args = {"--check", c.argument};
    options.workDir = dir.path();
    options.separateErrors = true;
    const RunResult result = runFlavour(GetParam(), options);
    EXPECT_EQ(c.exitCode, result.exitCode) << result;
    EXPECT_EQ(c.output, result.output);
    EXPECT_EQ(c.errors, result.errors);
  }
}

// The LOGFILE's name is swapped between a regular file and a FIFO while
// --check runs again and again, and a writer blocked opening the FIFO is
// still blocked afterwards. What this can show: that the whole program,
// run as a sysop runs it, does not let the writer go in these 200 runs,
// and that each run ends (a FIFO opened for reading would hang it). What
// it cannot show: that there is no window, for a swap landing between a
// look at the name and an opening of it was seen 2 times in 18,000 runs;
// a pass here says little about such a race. That there is none rests on
// the code: the name is looked up once (O_PATH), the kind is that of the
// descriptor, and only a regular file is opened, through the descriptor
// (ReadFileTest.AHeldFileIsTheFileNotTheName shows that step without any
// timing).
TEST_P(FlavourTest, CheckNeverOpensASwappedFifo) {
  TempDir dir;
  std::filesystem::create_directories(dir / "in");
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  writeFile(dir / "regular", Log);
  writeFile(dir / "week.cfg", "LOGFILE binkd.log\nADDRESS 2:5020/100\nPKTPATH in\nSYSOP Max Sysop\n");
  const pid_t writer = ::fork();
  ASSERT_LE(0, writer);
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
    ::_exit(fd >= 0 ? 0 : 1);
  }
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string log = (dir / "binkd.log").string();
    const std::string next = (dir / "next").string();
    for (bool toFifo = true; !done; toFifo = !toFifo) {
      ::unlink(next.c_str());
      if (::link(toFifo ? fifo.c_str() : (dir / "regular").c_str(), next.c_str()) == 0) {
        ::rename(next.c_str(), log.c_str());
      }
    }
  });
  for (int run = 0; run < 200; ++run) {
    RunOptions options;
    options.args = {"--check", "week.cfg"};
    options.workDir = dir.path();
    options.separateErrors = true;
    const RunResult result = runFlavour(GetParam(), options);
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result;
    EXPECT_EQ("", result.errors);
  }
  done = true;
  swapper.join();
  int status = 0;
  EXPECT_EQ(0, ::waitpid(writer, &status, WNOHANG)) << "the writer was let go";
  // Let it go now, and reap it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  EXPECT_EQ(writer, ::waitpid(writer, &status, 0));
  ::close(reader);
}

INSTANTIATE_TEST_SUITE_P(Flavours, FlavourTest, testing::Values(Flavour::Dos, Flavour::Os2),
                         [](const testing::TestParamInfo<Flavour>& info) { return flavourName(info.param); });

}  // namespace
