// Writes a realistic binkd log for the benchmark: sessions as binkd 1.1 on
// Linux logs them at loglevel 4 (handshake lines, one "addr:" line per
// address the remote presents, "sent:" lines with full local paths, "rcvd:"
// lines with bare names, failed calls and password errors), several
// sessions interleaved by process number, LF line ends, an empty line where
// a binkd process starts. Seeded, so a size and a seed give the same file.
//
//   voql_log_generator OUTPUT SIZE_BYTES ADDRESSES [SEED [KEYS]]
//
// KEYS "ordinary" (the default) draws addresses as a hub sees them; KEYS
// "adversarial" makes every address a point whose number equals its node
// number, on a net that is a multiple of 16, so the parts of an address
// cancel or share low bits: a node list index that mixes them carelessly
// piles such addresses on few places, and its time shows it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Address {
  int zone, net, node, point;
};

std::string addressText(const Address& a, bool withDomain) {
  std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  if (withDomain) text += "@fidonet";
  return text;
}

const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const Days[] = {"mo", "tu", "we", "th", "fr", "sa", "su"};

struct Clock {
  int month = 11, day = 1, hour = 0, minute = 0, second = 0;
  void advance(int seconds) {
    second += seconds;
    minute += second / 60;
    second %= 60;
    hour += minute / 60;
    minute %= 60;
    day += hour / 24;
    hour %= 24;
    if (day > 28) {
      day = 1;
      month = (month + 1) % 12;
    }
  }
};

// One session in progress: its lines are produced one at a time, so that
// sessions of different processes interleave as in a hub's log.
struct Session {
  int pid = 0;
  std::vector<std::string> lines;  // without the mark and stamp
  std::vector<char> marks;
  std::size_t next = 0;
};

class Generator {
 public:
  Generator(std::size_t addressCount, std::uint32_t seed, bool adversarial) : random_(seed) {
    std::uniform_int_distribution<int> zone(1, 4), net(1, 32767), node(1, 999), pointChance(0, 9), point(1, 99),
        netOf16(1, 32767 / 16);
    std::set<std::tuple<int, int, int, int>> seen;
    while (addresses_.size() < addressCount) {
      Address a{zone(random_), net(random_), node(random_), 0};
      if (adversarial) {
        a.net = 16 * netOf16(random_);
        a.point = a.node;
      } else if (pointChance(random_) == 0) {
        a.point = point(random_);
      }
      if (seen.insert({a.zone, a.net, a.node, a.point}).second) addresses_.push_back(a);
    }
  }

  // Writes lines until the file holds at least size bytes.
  void write(std::FILE* out, std::uint64_t size) {
    std::uint64_t written = 0;
    std::vector<Session> active;
    std::string line;
    emit(out, "\n", &written);  // binkd starts its log with an empty line
    emitStamped(out, ' ', "BEGIN, binkd/1.1a-115/Linux -s /etc/binkd/binkd.conf", 1000, &written);
    std::uniform_int_distribution<int> concurrency(1, 4), pick(0, 1 << 20), tick(0, 2);
    while (written < size) {
      while (active.size() < static_cast<std::size_t>(concurrency(random_))) active.push_back(newSession());
      Session& s = active[static_cast<std::size_t>(pick(random_)) % active.size()];
      emitStamped(out, s.marks[s.next], s.lines[s.next], s.pid, &written);
      if (++s.next == s.lines.size()) {
        s = active.back();
        active.pop_back();
      }
      clock_.advance(tick(random_));
      if (pick(random_) % 400000 == 0) {
        emit(out, "\n", &written);  // a restart of binkd
        emitStamped(out, ' ', "BEGIN, binkd/1.1a-115/Linux -s /etc/binkd/binkd.conf", nextPid_++, &written);
      }
    }
  }

 private:
  void emit(std::FILE* out, const std::string& text, std::uint64_t* written) {
    std::fwrite(text.data(), 1, text.size(), out);
    *written += text.size();
  }

  void emitStamped(std::FILE* out, char mark, const std::string& text, int pid, std::uint64_t* written) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%c %02d %s %02d:%02d:%02d [%d] ", mark, clock_.day, Months[clock_.month],
                  clock_.hour, clock_.minute, clock_.second, pid);
    emit(out, std::string(stamp) + text + "\n", written);
  }

  std::string packetName() {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(random_()));
    return name;
  }

  Session newSession() {
    Session s;
    s.pid = nextPid_++;
    auto add = [&s](char mark, std::string text) {
      s.marks.push_back(mark);
      s.lines.push_back(std::move(text));
    };
    std::uniform_int_distribution<std::size_t> which(0, addresses_.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99), files(0, 6), packetSize(60, 60000), archiveSize(1000, 400000),
        fileSize(1000, 40000000), speed(2000, 900000), akaCount(1, 3);
    const Address& remote = addresses_[which(random_)];
    const std::string remoteText = addressText(remote, true);
    const bool outgoing = percent(random_) < 50;
    if (outgoing) {
      add('+', "call to " + remoteText);
      add(' ', "trying 192.0.2." + std::to_string(remote.node % 250 + 1) + " [192.0.2." +
                   std::to_string(remote.node % 250 + 1) + "]:24554...");
      if (percent(random_) < 10) {
        add('?', "connection to " + remoteText + " failed: Connection refused");
        return s;
      }
      add(' ', "connected");
      add('+', "outgoing session with 192.0.2." + std::to_string(remote.node % 250 + 1) + ":24554");
    } else {
      add('-', "incoming from 198.51.100." + std::to_string(remote.net % 250 + 1) + " (49404)");
      add('+', "incoming session with 198.51.100." + std::to_string(remote.net % 250 + 1));
    }
    add('-', "OPT CRAM-MD5-45f6ce041ab3f29fb9a5c6c669e893ee");
    add('-', "SYS Node " + std::to_string(remote.node));
    add('-', "ZYZ Sysop of " + addressText(remote, false));
    add('-', "LOC Somewhere, Earth");
    add('-', "NDL 115200,TCP,BINKP");
    add('-', "TIME Wed, 16 Dec 2026 15:55:10 +0000");
    add('-', "VER binkd/1.1a-115/Linux binkp/1.1");
    // A remote may present several addresses (AKAs); some are busy.
    const int akas = akaCount(random_);
    for (int i = 0; i < akas; ++i) {
      const Address& aka = i == 0 ? remote : addresses_[which(random_)];
      add('+', "addr: " + addressText(aka, true) + (percent(random_) < 3 ? " (n/a or busy)" : ""));
    }
    add('-', "OPT EXTCMD CRYPT GZ");
    add('+', "Remote supports EXTCMD mode");
    if (percent(random_) < 4) {
      add('!', "Bad password");
      add('?', "Remote has no password for " + remoteText);
      return s;
    }
    add('+', "pwd protected session (MD5)");
    add('-', "session in CRYPT mode");
    int sentCount = 0, receivedCount = 0;
    long long sentBytes = 0, receivedBytes = 0;
    const int transfers = files(random_) + files(random_);
    for (int i = 0; i < transfers; ++i) {
      const int kind = percent(random_);
      long long bytes = kind < 40 ? packetSize(random_) : kind < 80 ? archiveSize(random_) : fileSize(random_);
      std::string name;
      if (kind < 40) {
        name = packetName() + ".pkt";
      } else if (kind < 80) {
        name = packetName() + "." + Days[random_() % 7] + std::to_string(random_() % 10);
      } else if (kind < 90) {
        name = "nodelist." + std::string("z") + std::to_string(random_() % 90 + 10);
      } else if (kind < 95) {
        name = packetName() + ".tic";
      } else {
        name = "file" + std::to_string(random_() % 1000) + ".zip";
      }
      const int cps = speed(random_);
      char rate[32];
      std::snprintf(rate, sizeof rate, "%.2f", bytes < cps ? static_cast<double>(bytes) : cps * 1.0);
      const bool send = percent(random_) < 50;
      if (send) {
        const std::string path = "/var/spool/ftn/outb/" + name;
        add('+', "sending " + path + " as " + name + " (" + std::to_string(bytes) + ")");
        add('+', "sent: " + path + " (" + std::to_string(bytes) + ", " + rate + " CPS, " + remoteText + ")");
        ++sentCount;
        sentBytes += bytes;
      } else {
        add('-', "receiving " + name + " (" + std::to_string(bytes) + " byte(s), off 0)");
        add('+', name + " -> /var/spool/ftn/inb/" + name);
        add('+', "rcvd: " + name + " (" + std::to_string(bytes) + ", " + rate + " CPS, " + remoteText + ")");
        ++receivedCount;
        receivedBytes += bytes;
      }
    }
    add('+', std::string("done (") + (outgoing ? "to " : "from ") + remoteText +
                 ", OK, S/R: " + std::to_string(sentCount) + "/" + std::to_string(receivedCount) + " (" +
                 std::to_string(sentBytes) + "/" + std::to_string(receivedBytes) + " bytes))");
    add(' ', "session closed, quitting...");
    return s;
  }

  std::mt19937 random_;
  std::vector<Address> addresses_;
  Clock clock_;
  int nextPid_ = 1001;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: %s OUTPUT SIZE_BYTES ADDRESSES [SEED [ordinary|adversarial]]\n", argv[0]);
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
  const std::size_t addresses = std::strtoull(argv[3], nullptr, 10);
  const auto seed = static_cast<std::uint32_t>(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1);
  const std::string keys = argc > 5 ? argv[5] : "ordinary";
  if (keys != "ordinary" && keys != "adversarial") {
    std::fprintf(stderr, "KEYS must be ordinary or adversarial\n");
    return 2;
  }
  const bool adversarial = keys == "adversarial";
  if (addresses == 0 || addresses > 1000000) {
    std::fprintf(stderr, "ADDRESSES must be 1 to 1000000\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  Generator generator(addresses, seed, adversarial);
  generator.write(out, size);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
