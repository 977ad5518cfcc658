// The receive buffer: lines cut from chunks of any size, the end of the run on "quit" or on
// a line too long for the protocol, and what happens to bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shim_receive_buffer.h"

namespace perchlet {
namespace {

using Labels = std::vector<std::string>;

// Feeds the chunks in order and gathers what they asked for, as the shells do.
struct Fed {
  Labels labels;
  ShimEnd end = ShimEnd::kNone;
};
Fed feed(const std::vector<std::string>& chunks) {
  ShimReceiveBuffer buffer;
  Fed fed;
  for (const std::string& chunk : chunks) {
    const HostInput input = buffer.take(chunk);
    fed.labels.insert(fed.labels.end(), input.badge_labels.begin(), input.badge_labels.end());
    fed.end = input.end;
    if (fed.end != ShimEnd::kNone) break;
  }
  return fed;
}

TEST(PerchletReceiveBuffer, CutsLinesFromChunksOfAnySize) {
  EXPECT_EQ(feed({"ba", "dge 3\n"}).labels, Labels{"3"});
  EXPECT_EQ(feed({"badge 1\nbadge 0\nbadge 100\n"}).labels, (Labels{"1", "", "99+"}));
  EXPECT_EQ(feed({"badge 1\r\n", "\n\n", "badge 2"}).labels, Labels{"1"});  // 2 has no end yet
  EXPECT_EQ(feed({"badge -1\nbadge 5a\nbadge\nQUIT\nhello\n"}).labels, Labels{});
  const std::string stream = "junk\nbadge 42\n  quit \n";
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    const Fed fed = feed({stream.substr(0, cut), stream.substr(cut)});
    EXPECT_EQ(fed.labels, Labels{"42"}) << "cut at " << cut;
    EXPECT_EQ(fed.end, ShimEnd::kQuit) << "cut at " << cut;
  }
}

TEST(PerchletReceiveBuffer, NothingAfterQuitIsLookedAt) {
  ShimReceiveBuffer buffer;
  const HostInput input = buffer.take("badge 4\nquit\nbadge 5\n");
  EXPECT_EQ(input.badge_labels, Labels{"4"});
  EXPECT_EQ(input.end, ShimEnd::kQuit);
}

TEST(PerchletReceiveBuffer, AnOpenLineOfMoreThan4096Utf16UnitsEndsTheRun) {
  EXPECT_EQ(feed({std::string(4096, 'x')}).end, ShimEnd::kNone);
  EXPECT_EQ(feed({std::string(4097, 'x')}).end, ShimEnd::kOverflow);
  EXPECT_EQ(feed({std::string(4000, 'x'), std::string(97, 'x')}).end, ShimEnd::kOverflow);

  // Counted in UTF-16 units: é is one unit in two bytes, an emoji two units in four.
  std::string accents;
  for (int i = 0; i < 4096; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(feed({accents}).end, ShimEnd::kNone);
  EXPECT_EQ(feed({accents + "e"}).end, ShimEnd::kOverflow);
  std::string emoji;
  for (int i = 0; i < 2048; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(feed({emoji}).end, ShimEnd::kNone);
  EXPECT_EQ(feed({emoji + "e"}).end, ShimEnd::kOverflow);
}

TEST(PerchletReceiveBuffer, OnlyTheLengthOfEachLineCountsNotHowReadsFellOnIt) {
  // A full-length line followed by more lines in the same read is fine...
  const std::string full(4096, 'x');
  Fed fed = feed({full.substr(0, 4000), full.substr(4000) + "\nbadge 9\n" + full});
  EXPECT_EQ(fed.end, ShimEnd::kNone);
  EXPECT_EQ(fed.labels, Labels{"9"});
  fed = feed({full + "\n" + full + "\nbadge 8\n"});
  EXPECT_EQ(fed.end, ShimEnd::kNone);
  EXPECT_EQ(fed.labels, Labels{"8"});
  // ...and one unit more is too long even when its line feed came with it.
  fed = feed({"badge 7\n", full + "x\nbadge 6\n"});
  EXPECT_EQ(fed.end, ShimEnd::kOverflow);
  EXPECT_EQ(fed.labels, Labels{"7"});
}

TEST(PerchletReceiveBuffer, ACharacterSplitAcrossReadsKeepsTheLinesAroundIt) {
  // The host's "é" falls across two reads; the badge and quit lines on either side count.
  const Fed fed = feed({"badge 4\n\xC3", "\xA9\nbadge 5\nquit\n"});
  EXPECT_EQ(fed.labels, (Labels{"4", "5"}));
  EXPECT_EQ(fed.end, ShimEnd::kQuit);
}

TEST(PerchletReceiveBuffer, InvalidBytesSpoilOnlyTheirOwnLine) {
  // Dropping the bad byte would splice "ba" and "dge 6" into a command the host never sent.
  const Fed fed = feed({"ba\xFF" "dge 6\nbadge 2\n", "qu\xC3it\n\xFE\xFF\n", "quit\n"});
  EXPECT_EQ(fed.labels, Labels{"2"});
  EXPECT_EQ(fed.end, ShimEnd::kQuit);
}

}  // namespace
}  // namespace perchlet
