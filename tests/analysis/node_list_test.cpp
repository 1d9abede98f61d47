#include "analysis/node_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/text.h"

namespace {

NodeStats stats(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point,
                std::int64_t sessions = 1, std::int64_t sent = 0, std::int64_t received = 0,
                std::int64_t seconds = 0) {
  NodeStats s;
  s.zone = zone;
  s.net = net;
  s.node = node;
  s.point = point;
  s.sessions = sessions;
  s.bytesSent = sent;
  s.bytesReceived = received;
  s.transferSeconds = seconds;
  return s;
}

std::string addressOf(const NodeStats& s) {
  return std::to_string(s.zone) + ":" + std::to_string(s.net) + "/" + std::to_string(s.node) + "." +
         std::to_string(s.point);
}

std::vector<std::string> listAddresses() {
  std::vector<std::string> out;
  for (const NodeStats* r = nodeList.head; r != nullptr; r = r->next) out.push_back(addressOf(*r));
  return out;
}

class NodeListTest : public ::testing::Test {
 protected:
  void SetUp() override { clearNodeList(); }
  void TearDown() override { clearNodeList(); }
};

TEST_F(NodeListTest, MergeCountsSessionsAndAddsCounters) {
  mergeNode(stats(2, 999, 123, 0, 1));
  ASSERT_NE(nullptr, nodeList.head);
  EXPECT_EQ(1, nodeList.head->sessions);
  EXPECT_EQ(nullptr, nodeList.head->next);

  mergeNode(stats(2, 999, 123, 0, 1));  // an address line
  mergeNode(stats(2, 999, 123, 0, 0, 100, 0, 3));  // a send line
  mergeNode(stats(2, 999, 123, 0, 0, 0, 50, 1));   // a receive line
  ASSERT_EQ(std::vector<std::string>{"2:999/123.0"}, listAddresses());
  EXPECT_EQ(2, nodeList.head->sessions);
  EXPECT_EQ(100, nodeList.head->bytesSent);
  EXPECT_EQ(50, nodeList.head->bytesReceived);
  EXPECT_EQ(4, nodeList.head->transferSeconds);
}

TEST_F(NodeListTest, TransferFirstMetStartsWithOneSession) {
  mergeNode(stats(1, 2, 3, 0, 0, 0, 1234, 2));
  ASSERT_NE(nullptr, nodeList.head);
  EXPECT_EQ(1, nodeList.head->sessions);
  EXPECT_EQ(1234, nodeList.head->bytesReceived);
  EXPECT_EQ(2, nodeList.head->transferSeconds);
}

TEST_F(NodeListTest, OrderZoneThenNetAsTextThenNodeThenPoint) {
  const NodeStats merged[] = {
      stats(2, 9, 1, 0),   stats(2, 10, 1, 0),  stats(2, 20, 1, 0),  stats(2, 100, 1, 0),
      stats(2, 999, 10, 0), stats(2, 999, 9, 0), stats(2, 999, 123, 1), stats(2, 999, 123, 0),
      stats(1, 65535, 1, 0), stats(2, 1, 1, 0),  stats(2, 0, 5, 0),   stats(65535, 0, 0, 0),
      stats(0, 9, 9, 9),    stats(2, 10, 1, 0),  stats(2, 5020, 200, 0), stats(2, 502, 7, 0),
  };
  for (const NodeStats& s : merged) mergeNode(s);
  const std::vector<std::string> expected = {
      "0:9/9.9",      "1:65535/1.0",  "2:0/5.0",     "2:1/1.0",      "2:10/1.0",
      "2:100/1.0",    "2:20/1.0",     "2:502/7.0",   "2:5020/200.0", "2:9/1.0",
      "2:999/9.0",    "2:999/10.0",   "2:999/123.0", "2:999/123.1",  "65535:0/0.0",
  };
  EXPECT_EQ(expected, listAddresses());
}

TEST_F(NodeListTest, GoesAfterComparesNetsAsDecimalText) {
  struct Case {
    NodeStats a;
    NodeStats b;
    bool after;
  };
  const Case cases[] = {
      {stats(2, 9, 0, 0), stats(2, 10, 0, 0), true},
      {stats(2, 10, 0, 0), stats(2, 9, 0, 0), false},
      {stats(2, 100, 0, 0), stats(2, 20, 0, 0), false},
      {stats(2, 10, 0, 0), stats(2, 1, 0, 0), true},
      {stats(2, 1, 9, 0), stats(2, 1, 10, 0), false},
      {stats(3, 1, 0, 0), stats(2, 9, 0, 0), true},
      {stats(2, 1, 1, 2), stats(2, 1, 1, 1), true},
      {stats(2, 1, 1, 1), stats(2, 1, 1, 1), false},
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
    const int b = i < 65536 ? (i + 1) % 65536 : anyNet(random);
    const bool expected = texts[static_cast<std::size_t>(a)] > texts[static_cast<std::size_t>(b)];
    ASSERT_EQ(expected, goesAfter(stats(1, static_cast<std::uint16_t>(a), 0, 0),
                                  stats(1, static_cast<std::uint16_t>(b), 0, 0)))
        << a << " vs " << b;
  }
}

TEST_F(NodeListTest, FindNodeLeavesLastFound) {
  mergeNode(stats(2, 5020, 100, 0));
  mergeNode(stats(2, 5020, 200, 0));
  ASSERT_TRUE(findNode(stats(2, 5020, 200, 0, 0)));
  ASSERT_NE(nullptr, nodeList.lastFound);
  EXPECT_EQ(200, nodeList.lastFound->node);
  EXPECT_FALSE(findNode(stats(2, 5020, 300, 0)));
  EXPECT_EQ(nullptr, nodeList.lastFound);
}

// A list the index has never seen (built by hand) is searched and extended
// correctly: the index is rebuilt from the list.
TEST_F(NodeListTest, HandBuiltListIsIndexedOnFirstUse) {
  NodeStats* second = newNode(stats(2, 9, 1, 0));
  NodeStats* first = newNode(stats(2, 10, 1, 0));
  first->next = second;
  nodeList.head = first;
  mergeNode(stats(2, 9, 1, 0, 1, 5));
  mergeNode(stats(2, 1, 1, 0));
  mergeNode(stats(2, 99, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"2:1/1.0", "2:10/1.0", "2:9/1.0", "2:99/1.0"}), listAddresses());
  EXPECT_EQ(2, second->sessions);
  EXPECT_EQ(5, second->bytesSent);

  // A head simply dropped (not cleared) starts a fresh index too.
  NodeStats* dropped = nodeList.head;
  nodeList = NodeList{};
  mergeNode(stats(3, 1, 1, 0));
  EXPECT_EQ(std::vector<std::string>{"3:1/1.0"}, listAddresses());
  EXPECT_FALSE(findNode(stats(2, 9, 1, 0)));
  while (dropped != nullptr) {
    NodeStats* next = dropped->next;
    delete dropped;
    dropped = next;
  }
}

TEST_F(NodeListTest, InsertSortedIntoAnotherListWalksIt) {
  NodeStats* head = nullptr;
  insertSorted(stats(2, 9, 1, 0, 0), &head);
  insertSorted(stats(2, 10, 1, 0, 7), &head);
  insertSorted(stats(2, 100, 1, 0), &head);
  ASSERT_NE(nullptr, head);
  EXPECT_EQ(10, head->net);
  EXPECT_EQ(1, head->sessions);  // newNode sets sessions to 1 whatever the template holds
  EXPECT_EQ(100, head->next->net);
  EXPECT_EQ(9, head->next->next->net);
  EXPECT_EQ(nullptr, nodeList.head);  // the run's list is untouched
  while (head != nullptr) {
    NodeStats* next = head->next;
    delete head;
    head = next;
  }
}

TEST_F(NodeListTest, DirectInsertOfAnExistingAddressGoesBeforeIt) {
  mergeNode(stats(2, 1, 1, 0, 1, 10));
  insertSorted(stats(2, 1, 1, 0, 1, 20), &nodeList.head);
  mergeNode(stats(2, 1, 2, 0));
  ASSERT_EQ((std::vector<std::string>{"2:1/1.0", "2:1/1.0", "2:1/2.0"}), listAddresses());
  EXPECT_EQ(20, nodeList.head->bytesSent);
  ASSERT_TRUE(findNode(stats(2, 1, 1, 0)));
  EXPECT_EQ(nodeList.head, nodeList.lastFound);  // the first one, as a walk finds it
}

TEST_F(NodeListTest, CountersSaturateInsteadOfWrapping) {
  constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  mergeNode(stats(2, 1, 1, 0, 1, Max - 1, 0, Max));
  mergeNode(stats(2, 1, 1, 0, 0, 5, 0, 1));
  EXPECT_EQ(Max, nodeList.head->bytesSent);
  EXPECT_EQ(Max, nodeList.head->transferSeconds);
  EXPECT_EQ(std::numeric_limits<std::int64_t>::min(),
            saturatingAdd(std::numeric_limits<std::int64_t>::min() + 1, -5));
  EXPECT_EQ(3, saturatingAdd(5, -2));
}

// The list against a plain model: many random merges, with duplicates and
// interleaved addresses, give one record per address in goesAfter order with
// the summed counters.
TEST_F(NodeListTest, ManyMergesMatchAPlainModel) {
  std::vector<NodeStats> distinct;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> small(0, 30);
  for (int i = 0; i < 20000; ++i) {
    const NodeStats t = stats(static_cast<std::uint16_t>(small(random) % 3 + 1),
                              static_cast<std::uint16_t>(small(random) * 37),
                              static_cast<std::uint16_t>(small(random)),
                              static_cast<std::uint16_t>(small(random) % 2), i % 2, i % 7, i % 5, 1);
    mergeNode(t);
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
      first.sessions = 1;
      distinct.push_back(first);
    }
  }
  std::size_t count = 0;
  for (const NodeStats* r = nodeList.head; r != nullptr; r = r->next, ++count) {
    if (r->next != nullptr) {
      ASSERT_FALSE(goesAfter(*r, *r->next)) << addressOf(*r);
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
  EXPECT_EQ(distinct.size(), count);
}

}  // namespace
