// The real peer: two binkd nodes on 127.0.0.1 exchange netmail packets,
// mail archives and ordinary files in a few bounded polls, a third node
// fails on its password; then the logs they wrote are scanned, and the
// statistics must be what the test knows it sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/address.h"
#include "support/statistics.h"
#include "support/scan_log.h"
#include "analysis/node_list.h"
#include "e2e/e2e_support.h"
#include "config/config.h"

namespace {

namespace fs = std::filesystem;

// binkd's path, or empty when it is not installed.
std::string findBinkd() {
  std::vector<std::string> dirs = {"/usr/sbin", "/usr/local/sbin", "/sbin"};
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    for (std::size_t start = 0; start <= all.size();) {
      const std::size_t end = std::min(all.find(':', start), all.size());
      dirs.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& dir : dirs) {
    const std::string candidate = dir + "/binkd";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A port on 127.0.0.1 that nothing listens on right now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

struct Node {
  std::string name;     // directory name
  std::string address;  // without domain
  int port = 0;
  fs::path dir;
  fs::path config() const { return dir / "binkd.cfg"; }
  fs::path log() const { return dir / "binkd.log"; }
  fs::path outbound() const { return dir / "outb"; }
};

struct Link {
  std::string address;  // the other node
  int port;             // 0: it only calls us
  std::string password;
};

void writeConfig(const Node& node, const std::vector<Link>& links) {
  std::string text = "log " + node.log().string() +
                     "\nloglevel 4\nconlog 0\n"
                     "domain fidonet " +
                     node.outbound().string() +
                     " 2\n"
                     "address " +
                     node.address +
                     "@fidonet\n"
                     "sysname \"Node " +
                     node.name + "\"\nsysop \"Sysop " + node.name +
                     "\"\n"
                     "location \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n"
                     "inbound " +
                     (node.dir / "inb").string() +
                     "\n"
                     "inbound-nonsecure " +
                     (node.dir / "inb-unsecure").string() +
                     "\n"
                     "temp-inbound " +
                     (node.dir / "inb-tmp").string() +
                     "\n"
                     "iport " +
                     std::to_string(node.port) +
                     "\n"
                     "listen 127.0.0.1:" +
                     std::to_string(node.port) +
                     "\n"
                     "timeout 30s\nconnect-timeout 5s\n";
  for (const Link& link : links) {
    text += "node " + link.address + "@fidonet " +
            (link.port > 0 ? "127.0.0.1:" + std::to_string(link.port) : std::string("-")) + " " + link.password + "\n";
  }
  for (const char* sub : {"outb", "inb", "inb-unsecure", "inb-tmp", "files"}) {
    fs::create_directories(node.dir / sub);
  }
  writeFile(node.config(), text);
}

// A file the test sends: where it lies, and what it is in the statistics.
struct Sent {
  fs::path path;
  std::int64_t size;
  TrafficClass trafficClass;
};

void writeRandomFile(const fs::path& path, std::int64_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  writeFile(path, bytes);
}

// Netmail packets go straight into the outbound; archives and other files
// go through a flow file that lists them (^: delete after sending).
std::vector<Sent> queueFiles(const Node& from, const std::string& outboundBase,
                             const std::vector<std::pair<std::string, std::int64_t>>& files, unsigned seed) {
  std::vector<Sent> sent;
  std::string flow;
  for (const auto& [name, size] : files) {
    const std::string extension = name.substr(name.rfind('.') + 1);
    const bool netmail = extension == "out" || extension == "cut" || extension == "hut";
    const fs::path path = netmail ? from.outbound() / (outboundBase + "." + extension) : from.dir / "files" / name;
    writeRandomFile(path, size, seed++);
    if (!netmail) flow += "^" + path.string() + "\n";
    sent.push_back({path, size, classifyTraffic(name)});
  }
  if (!flow.empty()) writeFile(from.outbound() / (outboundBase + ".flo"), flow);
  return sent;
}

class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args, const fs::path& output) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(0);
      std::vector<char*> argv;
      for (std::string& s : all) argv.push_back(s.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  // Ends the process by its PID: SIGTERM, a bounded wait, then SIGKILL.
  ~Background() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

 private:
  pid_t pid_ = -1;
};

// Waits (bounded) until the file holds the text count times.
bool waitForText(const fs::path& file, const std::string& text, int count, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(file)) {
      const std::string bytes = readFileBytes(file);
      int found = 0;
      for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++found;
      if (found >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The server must listen before the other node calls.
bool waitForListening(const fs::path& log, std::chrono::seconds limit) {
  return waitForText(log, "servmgr listen on", 1, limit);
}

struct Expected {
  std::int64_t sessions = 0, bytesSent = 0, bytesReceived = 0;
};

std::int64_t sum(const std::vector<Sent>& files) {
  std::int64_t total = 0;
  for (const Sent& f : files) total += f.size;
  return total;
}

// The twelve totals of what one node sent and received.
std::vector<std::int64_t> totalsOf(const std::vector<Sent>& sent, const std::vector<Sent>& received) {
  std::vector<std::int64_t> t(12, 0);
  auto add = [&t](const Sent& f, int receivedOffset) {
    const int base = f.trafficClass == TrafficClass::Mail ? 0 : f.trafficClass == TrafficClass::Arcmail ? 4 : 8;
    t[static_cast<std::size_t>(base + receivedOffset)] += 1;
    t[static_cast<std::size_t>(base + receivedOffset + 1)] += f.size;
  };
  for (const Sent& f : sent) add(f, 0);
  for (const Sent& f : received) add(f, 2);
  return t;
}

// Transfer seconds per address, read from the log's transfer lines by a
// plain pattern (independent of the scanner's word positions).
std::map<std::string, std::int64_t> secondsByAddress(const std::string& log) {
  static const std::regex transfer(R"((?:rcvd|sent): \S+ \((\d+), ([0-9.]+) CPS, (\d+:\d+/\d+)@fidonet\))");
  std::map<std::string, std::int64_t> seconds;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), transfer); it != std::sregex_iterator(); ++it) {
    const double size = std::stod((*it)[1]);
    const double rate = std::stod((*it)[2]);
    seconds[(*it)[3]] += rate > 0 ? static_cast<std::int64_t>(std::llround(size / rate)) : 0;
  }
  return seconds;
}

LogStatistics scanInProcess(const fs::path& log) {
  LogStatistics statistics = scanLogFile(log.string());
  return statistics;
}

void expectNode(const NodeList& list, const std::string& address, const Expected& expected, std::int64_t seconds) {
  SCOPED_TRACE(address);
  FidoAddress parsed;
  ASSERT_TRUE(parseAddress(address, &parsed));
  NodeStats key;
  key.zone = parsed.zone;
  key.net = parsed.net;
  key.node = parsed.node;
  const NodeStats* found = findNode(list, key);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(expected.sessions, found->sessions);
  EXPECT_EQ(expected.bytesSent, found->bytesSent);
  EXPECT_EQ(expected.bytesReceived, found->bytesReceived);
  EXPECT_EQ(seconds, found->transferSeconds);
}

// The call table holds exactly these addresses (in report order) with
// these counts.
void expectCalls(const CallTable& calls, const std::vector<std::pair<std::string, CallCounts>>& expected,
                 const std::string& log) {
  std::vector<std::pair<std::string, CallCounts>> found;
  for (const CallRow& row : callsInOrder(calls)) {
    const FidoAddress& a = row.address;
    found.emplace_back(std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node), row.counts);
    EXPECT_EQ(0, a.point);
  }
  ASSERT_EQ(expected.size(), found.size()) << log;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(expected[i].first, found[i].first) << log;
    EXPECT_EQ(expected[i].second, found[i].second) << log;
  }
}

TEST(Binkd, TwoNodesExchangeMailAndTheLogsAddUp) {
  const std::string binkd = findBinkd();
  if (binkd.empty()) GTEST_SKIP() << "binkd is not installed (apt-get install -y binkd)";

  TempDir temp;
  Node a{"A", "2:5020/100", freePort(), temp / "a"};
  Node b{"B", "2:5020/200", freePort(), temp / "b"};
  Node c{"C", "2:5020/300", freePort(), temp / "c"};
  // D is never started: a call to it is refused.
  const std::string dAddress = "2:5020/400";
  const int dPort = freePort();
  ASSERT_GT(a.port, 0);
  ASSERT_GT(b.port, 0);
  ASSERT_GT(c.port, 0);
  ASSERT_GT(dPort, 0);
  writeConfig(a, {{b.address, b.port, "SharedSecret"}, {dAddress, dPort, "SecretOfD"}});
  writeConfig(b, {{a.address, a.port, "SharedSecret"}, {c.address, 0, "SecretOfC"}});
  writeConfig(c, {{b.address, b.port, "NotTheSecret"}});
  // Outbound names: net 5020 = 139c, nodes 100 = 0064, 200 = 00c8.
  const std::string toB = "139c00c8", toA = "139c0064";
  RunOptions poll;
  poll.timeLimit = std::chrono::seconds(30);

  // Poll 1: A calls B; both sides' queues go across.
  std::vector<Sent> aSent = queueFiles(a, toB,
                                       {{"netmail.out", 870},
                                        {"00001234.mo0", 5000},
                                        {"00001234.tu1", 6000},
                                        {"readme.txt", 3000},
                                        {"nodelist.zip", 4000}},
                                       1);
  std::vector<Sent> bSent = queueFiles(b, toA, {{"netmail.out", 1346}, {"0000abcd.we3", 2500}, {"info.tic", 300}}, 10);
  {
    Background server(binkd, {"-s", b.config().string()}, b.dir / "server.out");
    ASSERT_TRUE(waitForListening(b.log(), std::chrono::seconds(10))) << readFileBytes(b.dir / "server.out");
    RunOptions options = poll;
    options.args = {"-p", "-P", b.address, a.config().string()};
    const RunResult result = runExecutable(binkd, options);
    ASSERT_FALSE(result.timedOut) << result;
    ASSERT_TRUE(waitForText(b.log(), "done (from", 1, std::chrono::seconds(10))) << readFileBytes(b.log());
  }

  // Poll 2: B calls A; crash mail and a second flow from B, hold mail from A.
  std::vector<Sent> bSent2 = queueFiles(b, toA, {{"crash.cut", 999}, {"0000abcd.su0", 7000}, {"report.txt", 1234}}, 20);
  std::vector<Sent> aSent2 = queueFiles(a, toB, {{"hold.hut", 555}}, 30);
  aSent.insert(aSent.end(), aSent2.begin(), aSent2.end());
  bSent.insert(bSent.end(), bSent2.begin(), bSent2.end());
  {
    Background server(binkd, {"-s", a.config().string()}, a.dir / "server.out");
    ASSERT_TRUE(waitForListening(a.log(), std::chrono::seconds(10))) << readFileBytes(a.dir / "server.out");
    RunOptions options = poll;
    options.args = {"-p", "-P", a.address, b.config().string()};
    const RunResult result = runExecutable(binkd, options);
    ASSERT_FALSE(result.timedOut) << result;
    ASSERT_TRUE(waitForText(a.log(), "done (from", 1, std::chrono::seconds(10))) << readFileBytes(a.log());
  }

  // Poll 3: C calls B with the wrong password: a session without transfers.
  {
    Background server(binkd, {"-s", b.config().string()}, b.dir / "server2.out");
    ASSERT_TRUE(waitForText(b.log(), "servmgr listen on", 2, std::chrono::seconds(10)));
    RunOptions options = poll;
    options.args = {"-p", "-P", b.address, c.config().string()};
    const RunResult result = runExecutable(binkd, options);
    ASSERT_FALSE(result.timedOut) << result;
    ASSERT_TRUE(waitForText(b.log(), "addr: " + c.address, 1, std::chrono::seconds(10))) << readFileBytes(b.log());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Poll 4: A calls D, where nothing listens.
  {
    RunOptions options = poll;
    options.args = {"-p", "-P", dAddress, a.config().string()};
    const RunResult result = runExecutable(binkd, options);
    ASSERT_FALSE(result.timedOut) << result;
  }

  // Everything queued was sent: the outbounds hold no mail or flow files.
  for (const Node* node : {&a, &b}) {
    for (const auto& entry : fs::directory_iterator(node->outbound())) {
      const std::string extension = entry.path().extension().string();
      EXPECT_TRUE(extension != ".out" && extension != ".cut" && extension != ".hut" && extension != ".flo")
          << "left in the outbound: " << entry.path();
    }
  }

  const std::string aLog = readFileBytes(a.log());
  const std::string bLog = readFileBytes(b.log());

  // A's log: one peer, two sessions.
  const LogStatistics aStatistics = scanInProcess(a.log());
  EXPECT_EQ(totalsOf(aSent, bSent), trafficTotalsInOrder(aStatistics.totals)) << aLog;
  expectNode(aStatistics.nodes, b.address, {2, sum(aSent), sum(bSent)}, secondsByAddress(aLog)[b.address]);
  EXPECT_EQ(1u, nodeCount(aStatistics.nodes)) << "A's log names only B";
  EXPECT_FALSE(aStatistics.periodStart.empty());
  EXPECT_EQ(15u, aStatistics.periodEnd.size());
  // A called B (OK), B called A (OK), A's call to D was refused.
  expectCalls(aStatistics.calls, {{b.address, {.incomingOk = 1, .outgoingOk = 1}}, {dAddress, {.outgoingFailed = 1}}},
              aLog);

  // B's log: A twice, C once without transfers, A's records first (2:5020/100).
  const LogStatistics bStatistics = scanInProcess(b.log());
  EXPECT_EQ(totalsOf(bSent, aSent), trafficTotalsInOrder(bStatistics.totals)) << bLog;
  expectNode(bStatistics.nodes, a.address, {2, sum(bSent), sum(aSent)}, secondsByAddress(bLog)[a.address]);
  expectNode(bStatistics.nodes, c.address, {1, 0, 0}, 0);
  const std::vector<NodeStats> bRecords = nodesInOrder(bStatistics.nodes);
  ASSERT_FALSE(bRecords.empty());
  EXPECT_EQ(100, bRecords.front().node);
  // A called B (OK), B called A (OK), C called B with the wrong password.
  expectCalls(bStatistics.calls, {{a.address, {.incomingOk = 1, .outgoingOk = 1}}, {c.address, {.incomingFailed = 1}}},
              bLog);

  // The whole program over B's log, both flavours: the line count the
  // console shows is the log's, and the report has A's row (C's session
  // moved no bytes, so the report leaves it out).
  const std::int64_t lines = std::count(bLog.begin(), bLog.end(), '\n');
  for (const Flavour flavour : {Flavour::Dos, Flavour::Os2}) {
    SCOPED_TRACE(flavourLabel(flavour));
    const fs::path work = temp / ("report-" + flavourName(flavour));
    fs::create_directories(work);
    writeFile(work / "week.cfg", "LOGFILE " + b.log().string() + "\nPKTPATH " + work.string() + "/\nASCIIOUT\n");
    const RunResult result = runOnWeekConfig(flavour, work);
    EXPECT_EQ(0, result.exitCode) << result;
    EXPECT_NE(std::string::npos, result.output.find(" Process line: " + std::to_string(lines) + " total lines"))
        << result;
    const std::string report = readFileBytes(work / "week.VQL");
    EXPECT_NE(std::string::npos, report.find("2:5020/100.0")) << report;
  }

  // Refreshes tests/fixtures/binkd-real.log when asked to (B's log is the
  // richer one: two peers, a refused password, three binkd starts).
  if (const char* keep = std::getenv("VOQL_KEEP_BINKD_LOG")) {
    fs::copy_file(b.log(), keep, fs::copy_options::overwrite_existing);
  }
}

}  // namespace
