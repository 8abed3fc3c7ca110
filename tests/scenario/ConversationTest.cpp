// What a listener of the mixed meeting notices: whoever talks is open within a few tens of
// milliseconds, the other microphones sit at -Range, the last talker stays open through a pause,
// two talkers at once share the power, and none of it depends on the host's block size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/scenario/Conversation.h"
#include "tests/support/Signals.h"

namespace
{

using namespace scenario;
using testsupport::FramesOf;

constexpr double kRangeDb = 10.0; // the default
constexpr double kWindowSeconds = 0.01;

// The gain of every microphone in consecutive 10 ms windows.
class Gains
{
public:
  size_t window = 0;
  std::vector<std::vector<double>> db; // [mic][window]

  Gains(const Conversation& c, const std::vector<std::vector<double>>& outputs)
      : window(testsupport::FramesOf(kWindowSeconds, c.sampleRate)), db(kTalkers)
  {
    for (int m = 0; m < kTalkers; ++m)
      for (size_t s = 0; s + window <= c.mics[m].size(); s += window)
        db[m].push_back(testsupport::GainDb(c.mics[m], outputs[m], s, s + window));
  }
  // The windows that lie wholly inside [from, to) frames.
  size_t First(size_t from) const { return (from + window - 1) / window; }
  size_t Last(size_t to) const { return to / window; }
  // The least and the greatest gain of those windows; NaN, which fails every comparison, for none.
  double Min(int mic, size_t from, size_t to) const { return Extreme(mic, from, to, std::less<>{}); }
  double Max(int mic, size_t from, size_t to) const { return Extreme(mic, from, to, std::greater<>{}); }

private:
  template <typename Compare>
  double Extreme(int mic, size_t from, size_t to, Compare compare) const
  {
    const auto& series = db[static_cast<size_t>(mic)];
    const size_t first = First(from), last = std::min(Last(to), series.size());
    if (first >= last) return std::numeric_limits<double>::quiet_NaN();
    return *std::min_element(series.begin() + first, series.begin() + last, compare);
  }
};

class Meeting : public testing::TestWithParam<std::tuple<double, int>>
{
protected:
  void SetUp() override
  {
    std::string error;
    host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
    ASSERT_TRUE(host) << error;
  }
  size_t Ms(double ms) const { return testsupport::FramesOf(ms * 0.001, std::get<0>(GetParam())); }

  std::unique_ptr<kmhost::Host> host;
};

TEST_P(Meeting, TheTalkerIsOpenTheOthersAreBackAndTheLastTalkerHoldsThroughPauses)
{
  const auto [rate, block] = GetParam();
  const Conversation& c = MeetingAt(rate);
  const Gains gains(c, ProcessGroup(*host, c, block));
  const auto& turns = c.turns;

  // The turns spoken alone, each until the next one begins.
  for (size_t t = 0; t + 1 < turns.size(); ++t)
  {
    SCOPED_TRACE(testing::Message() << "turn " << t);
    const Utterance& turn = turns[t];
    const size_t aloneUntil = std::min(turn.end, turns[t + 1].onset);
    // Open 40 to 60 ms after the first word, and near 0 dB for the rest of the turn. The share is a
    // little below 0 dB while the last talker's level still decays and the others' bleed counts.
    EXPECT_GT(gains.Min(turn.talker, turn.onset + Ms(40), turn.onset + Ms(60)), -1.5);
    EXPECT_GT(gains.Min(turn.talker, turn.onset + Ms(100), aloneUntil), -1.0);
    // The other microphones at -Range, once the previous talker's level has decayed (it had the lead).
    for (int m = 0; m < kTalkers; ++m)
    {
      if (m == turn.talker) continue;
      EXPECT_NEAR(gains.Min(m, turn.onset + Ms(150), aloneUntil), -kRangeDb, 0.5) << "mic " << m;
      EXPECT_NEAR(gains.Max(m, turn.onset + Ms(150), aloneUntil), -kRangeDb, 0.5) << "mic " << m;
    }
    // Through the pause after the turn the talker stays open; the others stay back until the next
    // talker's first soft sounds, which come before the onset that counts here.
    if (t + 2 < turns.size())
      for (int m = 0; m < kTalkers; ++m)
      {
        const size_t pauseEnd = turns[t + 1].onset - Ms(50);
        if (m == turn.talker)
          EXPECT_GT(gains.Min(m, turn.end, pauseEnd), -1.0) << "mic " << m;
        else
          EXPECT_LT(gains.Max(m, turn.end, pauseEnd), -kRangeDb + 0.5) << "mic " << m;
      }
  }

  // Two at once: their power gains share the whole. The member held at -Range adds up to
  // 10^(-Range/10) = 0.1 more than its share, and the members see each other up to a block late
  // through 5 ms of gain smoothing, so the sum lies within 0.1 of 1 to 1.1.
  const Utterance& first = turns[turns.size() - 2];
  const Utterance& second = turns.back();
  for (size_t w = gains.First(second.onset + Ms(100)); w < gains.Last(std::min(first.end, second.end)); ++w)
  {
    double sum = 0.0;
    for (int m = 0; m < kTalkers; ++m)
      sum += std::pow(10.0, gains.db[m][w] / 10.0);
    EXPECT_GT(sum, 0.9) << "window at " << static_cast<double>(w * gains.window) / rate << " s";
    EXPECT_LT(sum, 1.2) << "window at " << static_cast<double>(w * gains.window) / rate << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, Meeting,
                         testing::Combine(testing::Values(48000.0, 44100.0),
                                          testing::Values(32, 64, 441, 512)));

class MeetingBlockSizes : public testing::TestWithParam<double>
{
};

TEST_P(MeetingBlockSizes, GainsDoNotDependOnTheHostBlockSize)
{
  std::string error;
  auto host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
  ASSERT_TRUE(host) << error;
  const double rate = GetParam();
  const Conversation& c = MeetingAt(rate);
  const Gains reference(c, ProcessGroup(*host, c, 32));
  for (int block : {64, 441, 512})
  {
    SCOPED_TRACE(testing::Message() << "block " << block);
    const Gains gains(c, ProcessGroup(*host, c, block));
    // Ticks fall on the same samples at every block size, but a member sees the others' state as of
    // the end of their last block, and its answer reaches them in their next one: a decision may come
    // up to two blocks later, and a share may rest on levels a block old, which in speech can be a few
    // dB apart. Where the gains swing by 10 dB that moves a window's gain by a few dB; so each window
    // must lie within the range the reference takes two blocks around it (plus 0.5 dB), and nearly all
    // within 0.1 dB of the reference.
    const size_t shift = 2 * ((static_cast<size_t>(block) + reference.window - 1) / reference.window);
    // The first 100 ms hold room noise alone, while the members first find each other.
    size_t differing = 0, total = 0;
    for (int m = 0; m < kTalkers; ++m)
      for (size_t w = reference.First(FramesOf(0.1, rate)); w < reference.db[m].size(); ++w)
      {
        const size_t from = w > shift ? w - shift : 0;
        const size_t to = std::min(reference.db[m].size(), w + shift + 1);
        const auto [lo, hi] =
            std::minmax_element(reference.db[m].begin() + from, reference.db[m].begin() + to);
        EXPECT_GE(gains.db[m][w], *lo - 0.5) << "mic " << m << " window " << w;
        EXPECT_LE(gains.db[m][w], *hi + 0.5) << "mic " << m << " window " << w;
        differing += std::fabs(gains.db[m][w] - reference.db[m][w]) > 0.1;
        ++total;
      }
    EXPECT_LT(differing, total / 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, MeetingBlockSizes, testing::Values(48000.0, 44100.0));

} // namespace
