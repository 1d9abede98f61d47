/*
 * Checks the list that holds one record for each node address: how merged templates add up, in
 * which order the records come out, and that addresses stay apart as the table grows. Most tests
 * build templates with stats(), merge them, and read the list back through nodesInOrder() or
 * findNode(). A template with 0 sessions stands for a transfer, one with 1 for an address line.
 * Two tests compare against a second result: mergeNodes() against two single merges, and many
 * random merges against a plain vector.
 */
#include "analysis/node_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/statistics.h"
#include "text/text.h"

namespace {

// The defaults make the template of an address line: one session and no traffic.
NodeStats stats(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point,
                std::int64_t sessions = 1, std::int64_t sent = 0, std::int64_t received = 0, std::int64_t seconds = 0) {
  return nodeStats(zone, net, node, point, sessions, sent, received, seconds);
}

// Each test starts from an empty list of its own.
class NodeListTest : public ::testing::Test {
 protected:
  std::vector<std::string> listAddresses() const {
    std::vector<std::string> out;
    for (const NodeStats& r : nodesInOrder(list)) out.push_back(addressOf(r));
    return out;
  }
  // For tests that keep a single address; the record is returned as a copy, so a later merge does
  // not change it.
  NodeStats only() const {
    EXPECT_EQ(1u, nodeCount(list));
    return nodesInOrder(list).front();
  }

  NodeList list;
};

TEST_F(NodeListTest, MergeCountsSessionsAndAddsCounters) {
  mergeNode(&list, stats(2, 999, 123, 0, 1));
  EXPECT_EQ(1, only().sessions);

  // Only the address line raises the sessions, from 1 to 2. The transfers carry 0 sessions and add
  // their bytes and their 3 + 1 seconds.
  mergeNode(&list, stats(2, 999, 123, 0, 1));             // an address line
  mergeNode(&list, stats(2, 999, 123, 0, 0, 100, 0, 3));  // a send line
  mergeNode(&list, stats(2, 999, 123, 0, 0, 0, 50, 1));   // a receive line
  ASSERT_EQ(std::vector<std::string>{"2:999/123.0"}, listAddresses());
  EXPECT_EQ(2, only().sessions);
  EXPECT_EQ(100, only().bytesSent);
  EXPECT_EQ(50, only().bytesReceived);
  EXPECT_EQ(4, only().transferSeconds);
}

TEST_F(NodeListTest, TransferFirstMetStartsWithOneSession) {
  // The template has 0 sessions, but an address that is new to the list starts with one.
  mergeNode(&list, stats(1, 2, 3, 0, 0, 0, 1234, 2));
  EXPECT_EQ(1, only().sessions);
  EXPECT_EQ(1234, only().bytesReceived);
  EXPECT_EQ(2, only().transferSeconds);
}

TEST_F(NodeListTest, OrderZoneThenNetAsTextThenNodeThenPoint) {
  // Sixteen templates give fifteen rows, since 2:10/1 is there twice.
  const NodeStats merged[] = {
      stats(2, 9, 1, 0),     stats(2, 10, 1, 0),  stats(2, 20, 1, 0),     stats(2, 100, 1, 0),
      stats(2, 999, 10, 0),  stats(2, 999, 9, 0), stats(2, 999, 123, 1),  stats(2, 999, 123, 0),
      stats(1, 65535, 1, 0), stats(2, 1, 1, 0),   stats(2, 0, 5, 0),      stats(65535, 0, 0, 0),
      stats(0, 9, 9, 9),     stats(2, 10, 1, 0),  stats(2, 5020, 200, 0), stats(2, 502, 7, 0),
  };
  for (const NodeStats& s : merged) mergeNode(&list, s);
  // Nets compare as text, so 502 comes before 5020 and both before 9; nodes compare as numbers, so
  // 9 comes before 10 and 123.
  const std::vector<std::string> expected = {
      "0:9/9.9",   "1:65535/1.0", "2:0/5.0",     "2:1/1.0",      "2:10/1.0",
      "2:100/1.0", "2:20/1.0",    "2:502/7.0",   "2:5020/200.0", "2:9/1.0",
      "2:999/9.0", "2:999/10.0",  "2:999/123.0", "2:999/123.1",  "65535:0/0.0",
  };
  EXPECT_EQ(expected, listAddresses());
}

TEST_F(NodeListTest, GoesAfterComparesNetsAsDecimalText) {
  struct Case {
    NodeStats a;
    NodeStats b;
    bool after;
  };
  // 65535 does not go after 6554, because the texts first differ at the fourth digit, 3 against
  // 5's neighbour 4. Equal addresses give false, so the order is strict.
  const Case cases[] = {
      {stats(2, 9, 0, 0), stats(2, 10, 0, 0), true},        {stats(2, 10, 0, 0), stats(2, 9, 0, 0), false},
      {stats(2, 100, 0, 0), stats(2, 20, 0, 0), false},     {stats(2, 10, 0, 0), stats(2, 1, 0, 0), true},
      {stats(2, 1, 9, 0), stats(2, 1, 10, 0), false},       {stats(3, 1, 0, 0), stats(2, 9, 0, 0), true},
      {stats(2, 1, 1, 2), stats(2, 1, 1, 1), true},         {stats(2, 1, 1, 1), stats(2, 1, 1, 1), false},
      {stats(2, 65535, 0, 0), stats(2, 6554, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(addressOf(c.a) + " after " + addressOf(c.b));
    EXPECT_EQ(c.after, goesAfter(c.a, c.b));
  }
}

// Every net against every other: the index's rank table must agree with
// the plain text comparison of the decimal forms.
TEST(GoesAfter, AgreesWithTextOrderForAllNets) {
  std::vector<std::string> texts(65536);
  for (int net = 0; net < 65536; ++net) texts[static_cast<std::size_t>(net)] = std::to_string(net);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> anyNet(0, 65535);
  for (int i = 0; i < 200000; ++i) {
    const int a = anyNet(random);
    // In the first 65536 rounds b runs through every net once, each against a random a; after that
    // both are random.
    const int b = i < 65536 ? (i + 1) % 65536 : anyNet(random);
    const bool expected = texts[static_cast<std::size_t>(a)] > texts[static_cast<std::size_t>(b)];
    ASSERT_EQ(expected,
              goesAfter(stats(1, static_cast<std::uint16_t>(a), 0, 0), stats(1, static_cast<std::uint16_t>(b), 0, 0)))
        << a << " vs " << b;
  }
}

TEST_F(NodeListTest, FindNodeReturnsTheRecordOfTheAddress) {
  mergeNode(&list, stats(2, 5020, 100, 0));
  mergeNode(&list, stats(2, 5020, 200, 0, 1, 7));
  // The search template has other counters than the record, which shows that only the address is
  // looked up.
  const NodeStats* found = findNode(list, stats(2, 5020, 200, 0, 0));
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(200, found->node);
  EXPECT_EQ(7, found->bytesSent);
  EXPECT_EQ(nullptr, findNode(list, stats(2, 5020, 300, 0)));
  EXPECT_EQ(nullptr, findNode(NodeList{}, stats(2, 5020, 100, 0)));
}

TEST(NewNode, CopiesTheTemplateWithOneSession) {
  // The template's own sessions are ignored: 0 and 9 both become 1, while the other counters are
  // copied.
  EXPECT_EQ(stats(2, 10, 1, 0, 1, 5, 6, 7), newNode(stats(2, 10, 1, 0, 0, 5, 6, 7)));
  EXPECT_EQ(stats(2, 10, 1, 0, 1), newNode(stats(2, 10, 1, 0, 9)));
}

// The table grows many times over; nets that are multiples of 16 with
// equal node and point (keys that differ only in a few bits) are all kept
// apart, and the hash seed changes nothing but the table's layout.
TEST_F(NodeListTest, ManyAddressesDifferingInFewBitsStayApart) {
  NodeList seeded;
  // Set while the list is still empty, before the first merge places a record.
  seeded.hashSeed = 0x0123456789ABCDEFull;
  for (int net = 0; net < 65536; net += 16) {
    mergeNode(&list, stats(2, static_cast<std::uint16_t>(net), 1, 0, 1, net));
    mergeNode(&seeded, stats(2, static_cast<std::uint16_t>(net), 1, 0, 1, net));
  }
  // The second pass must find each record again: it raises the sessions to 2 and adds no bytes, so
  // bytesSent still equals the net. 65536 / 16 gives the 4096 records expected below.
  for (int net = 0; net < 65536; net += 16) {
    mergeNode(&list, stats(2, static_cast<std::uint16_t>(net), 1, 0, 1));
    mergeNode(&seeded, stats(2, static_cast<std::uint16_t>(net), 1, 0, 1));
  }
  ASSERT_EQ(4096u, nodeCount(list));
  const NodeStats* found = findNode(list, stats(2, 4080, 1, 0));
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(2, found->sessions);
  EXPECT_EQ(4080, found->bytesSent);
  EXPECT_EQ(nodesInOrder(list), nodesInOrder(seeded));
}

TEST_F(NodeListTest, CountersSaturateInsteadOfWrapping) {
  constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  // The second merge would take both counters past the limit: Max - 1 + 5 and Max + 1 are held at
  // Max.
  mergeNode(&list, stats(2, 1, 1, 0, 1, Max - 1, 0, Max));
  mergeNode(&list, stats(2, 1, 1, 0, 0, 5, 0, 1));
  EXPECT_EQ(Max, only().bytesSent);
  EXPECT_EQ(Max, only().transferSeconds);
  EXPECT_EQ(std::numeric_limits<std::int64_t>::min(), saturatingAdd(std::numeric_limits<std::int64_t>::min() + 1, -5));
  EXPECT_EQ(3, saturatingAdd(5, -2));
}

// The list against a plain model: many random merges, with duplicates and
// interleaved addresses, give one record per address in goesAfter order with
// the summed counters.
// Two templates merged with one look leave what two merges leave: a new
// record's one session, an existing record's sums, negative and saturating
// counters in their order.
TEST(MergeNodes, AsTwoMerges) {
  constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::vector<NodeStats> before;  // merged first, one by one
    NodeStats first;
    NodeStats then;
  };
  // The order of the additions shows wherever a counter meets a limit. With Max - 1, then +5 and
  // -5, two merges stop at Max and end at Max - 5, whereas adding 5 and -5 to each other first
  // would leave Max - 1. Likewise -8 - Max is held at the minimum, and adding Max then gives -1,
  // not -8.
  const Case cases[] = {
      {"new record", {}, stats(2, 5020, 1, 0, 1, 10, 20, 3), stats(2, 5020, 1, 0, 0, 5, 6, 7)},
      {"new record first met in a transfer", {}, stats(2, 5020, 1, 0, 0, 10, 0, 1), stats(2, 5020, 1, 0, 2, 1, 1, 1)},
      {"existing record",
       {stats(2, 5020, 1, 0, 4, 1, 1, 1)},
       stats(2, 5020, 1, 0, 1, 10, 20, 3),
       stats(2, 5020, 1, 0, 3, 5, 6, 7)},
      {"negative then positive",
       {stats(1, 1, 1, 1, 1, -8, 0, 0)},
       stats(1, 1, 1, 1, 0, -Max, 0, 0),
       stats(1, 1, 1, 1, 0, Max, 0, 0)},
      {"saturating in between",
       {stats(1, 1, 1, 1, 1, Max - 1, 0, 0)},
       stats(1, 1, 1, 1, 0, 5, 0, 0),
       stats(1, 1, 1, 1, 0, -5, 0, 0)},
      {"other addresses around",
       {stats(1, 1, 1, 2), stats(1, 1, 1, 0)},
       stats(1, 1, 1, 1, 1, 1, 1, 1),
       stats(1, 1, 1, 1, 1, 1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeList once;
    NodeList twice;
    for (const NodeStats& t : c.before) {
      mergeNode(&once, t);
      mergeNode(&twice, t);
    }
    mergeNodes(&once, c.first, c.then);
    mergeNode(&twice, c.first);
    mergeNode(&twice, c.then);
    EXPECT_EQ(nodesInOrder(twice), nodesInOrder(once));
  }
}

TEST_F(NodeListTest, ManyMergesMatchAPlainModel) {
  std::vector<NodeStats> distinct;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> small(0, 30);
  for (int i = 0; i < 20000; ++i) {
    // The small ranges allow 3 * 31 * 31 * 2 = 5766 addresses, so 20000 merges meet many of them
    // again.
    const NodeStats t = stats(static_cast<std::uint16_t>(small(random) % 3 + 1),
                              static_cast<std::uint16_t>(small(random) * 37), static_cast<std::uint16_t>(small(random)),
                              static_cast<std::uint16_t>(small(random) % 2), i % 2, i % 7, i % 5, 1);
    mergeNode(&list, t);
    bool found = false;
    for (NodeStats& d : distinct) {
      if (d.zone == t.zone && d.net == t.net && d.node == t.node && d.point == t.point) {
        d.sessions += t.sessions;
        d.bytesSent += t.bytesSent;
        d.bytesReceived += t.bytesReceived;
        d.transferSeconds += t.transferSeconds;
        found = true;
      }
    }
    if (!found) {
      NodeStats first = t;
      // The model follows the list's rule for a new record: one session, even if the template has
      // 0.
      first.sessions = 1;
      distinct.push_back(first);
    }
  }
  const std::vector<NodeStats> ordered = nodesInOrder(list);
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const NodeStats* r = &ordered[i];
    if (i + 1 < ordered.size()) {
      // Neighbours are enough to check the order. Two records of one address would pass here, as
      // neither goes after the other.
      ASSERT_FALSE(goesAfter(*r, ordered[i + 1])) << addressOf(*r);
    }
    bool matched = false;
    for (const NodeStats& d : distinct) {
      if (d.zone == r->zone && d.net == r->net && d.node == r->node && d.point == r->point) {
        EXPECT_EQ(d.sessions, r->sessions) << addressOf(*r);
        EXPECT_EQ(d.bytesSent, r->bytesSent) << addressOf(*r);
        EXPECT_EQ(d.bytesReceived, r->bytesReceived) << addressOf(*r);
        EXPECT_EQ(d.transferSeconds, r->transferSeconds) << addressOf(*r);
        matched = true;
      }
    }
    EXPECT_TRUE(matched) << addressOf(*r);
  }
  // The loop looks only at records that are in the list, so a lost one shows up in the sizes
  // alone.
  EXPECT_EQ(distinct.size(), ordered.size());
}

}  // namespace
