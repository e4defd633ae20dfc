// The time left of a pass, worked out as it goes: recorded-style passes
// (small files, big files, mixes in several orders, a slow disk), each file
// taking a time per file plus a time per byte with noise of its own, run
// against the estimate's clock as the page would watch them. From a fifth
// of the pass on, what is shown must be within 30 % of what really is left.
#include "TimeLeftEstimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = TimeLeftEstimate::Clock;
constexpr std::uint64_t kMB = 1024 * 1024;
constexpr std::uint64_t kKB = 1024;

// A small generator of its own, so every run and every library draws the
// same pass.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : m_state(seed) {}
    double Unit()   // [0, 1)
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return double(m_state >> 11) / double(1ull << 53);
    }
    // Spread evenly over the orders of magnitude from low to high.
    std::uint64_t Size(std::uint64_t low, std::uint64_t high)
    {
        return std::uint64_t(std::exp(std::log(double(low)) + Unit() * (std::log(double(high)) - std::log(double(low)))));
    }

private:
    std::uint64_t m_state;
};

std::vector<std::uint64_t> SmallFiles(Draw& draw, int count)
{
    std::vector<std::uint64_t> sizes;
    for (int i = 0; i < count; ++i)
        sizes.push_back(draw.Size(2 * kKB, 200 * kKB));
    return sizes;
}

std::vector<std::uint64_t> Joined(std::vector<std::vector<std::uint64_t>> parts)
{
    std::vector<std::uint64_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct PassCase {
    const char* name;
    std::function<std::vector<std::uint64_t>(Draw&)> sizes;
    double perFile;       // seconds
    double perMegabyte;   // seconds
    // From this share of the pass on the figure must be shown: where the
    // pass has shown what its kinds of content cost.
    double shownFrom = 0.3;
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// One pass run through the estimate: the page's timer looks every 50 ms
// (bytes move a chunk of 1 MiB at a time inside a file) and every file
// done is told as it is named. Gives, for every look, the real time left
// and what was shown.
struct Look {
    double at, real;
    std::optional<double> shown;
};

std::vector<Look> RunPass(const PassCase& c, std::uint64_t seed)
{
    Draw draw(seed);
    const std::vector<std::uint64_t> sizes = c.sizes(draw);
    std::vector<double> took;
    double total = 0;
    std::uint64_t bytes = 0;
    for (std::uint64_t size : sizes) {
        const double noise = 1.0 + 0.3 * (2 * draw.Unit() - 1);
        took.push_back((c.perFile + c.perMegabyte * double(size) / double(kMB)) * noise);
        total += took.back();
        bytes += size;
    }

    double now = 0;
    const Clock::time_point base{};
    TimeLeftEstimate estimate([&] { return base + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(now)); });
    estimate.Start(sizes.size(), bytes);

    std::vector<Look> looks;
    constexpr double kTick = 0.05;
    double nextTick = kTick;
    double fileStart = 0;
    std::uint64_t filesDone = 0, bytesDone = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double end = fileStart + took[i];
        for (; nextTick < end; nextTick += kTick) {
            now = nextTick;
            const double part = (now - fileStart) / took[i];
            const std::uint64_t chunks = std::uint64_t(part * double(sizes[i]) / double(kMB));
            estimate.Observe(filesDone, bytesDone + std::min(sizes[i], chunks * kMB));
            looks.push_back({now, total - now, estimate.SecondsLeft()});
        }
        now = end;
        ++filesDone;
        bytesDone += sizes[i];
        estimate.Observe(filesDone, bytesDone);
        fileStart = end;
    }
    for (Look& look : looks)
        look.at /= total;
    return looks;
}

class TimeLeftAccuracy : public ::testing::TestWithParam<PassCase> {};

TEST_P(TimeLeftAccuracy, IsWithinThirtyPercentFromAFifthOfThePassOn)
{
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Look> looks = RunPass(GetParam(), seed);
        int late = 0, shownLate = 0;
        for (const Look& look : looks) {
            if (look.at < 0.2)
                continue;
            // Half a second is as near as the line reads ("about 1 s").
            if (look.shown) {
                EXPECT_LE(std::abs(*look.shown - look.real), std::max(0.3 * look.real, 0.5))
                    << "at " << look.at * 100 << " % of the pass: shown " << *look.shown << " s, real " << look.real << " s";
            }
            if (look.at >= GetParam().shownFrom) {
                ++late;
                shownLate += look.shown ? 1 : 0;
            }
        }
        EXPECT_GE(shownLate, late * 9 / 10) << "shown too rarely from " << GetParam().shownFrom * 100 << " % of the pass on";
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, TimeLeftAccuracy, ::testing::Values(
    PassCase{"SmallFiles", [](Draw& d) { return SmallFiles(d, 3000); }, 0.0004, 1.0 / 150},
    PassCase{"BigFiles", [](Draw&) { return std::vector<std::uint64_t>{200 * kMB, 200 * kMB, 12 * kMB, 5 * kMB, 4 * kMB, 3 * kMB}; },
             0.002, 1.0 / 150},
    PassCase{"MixBigLast", [](Draw& d) { return Joined({SmallFiles(d, 3021), {200 * kMB, 200 * kMB}}); }, 0.0004, 1.0 / 150},
    // Nothing tells what a file costs until the small files begin, past
    // the middle: until then no figure rather than a wrong one.
    PassCase{"MixBigFirst", [](Draw& d) { return Joined({{200 * kMB, 200 * kMB}, SmallFiles(d, 3021)}); }, 0.0004, 1.0 / 150,
             0.6},
    PassCase{"MixBigBetween", [](Draw& d) { return Joined({SmallFiles(d, 1500), {200 * kMB}, SmallFiles(d, 1500), {200 * kMB}}); },
             0.0004, 1.0 / 150},
    PassCase{"MixOnASlowDisk", [](Draw& d) { return Joined({SmallFiles(d, 1000), {200 * kMB}, SmallFiles(d, 1000)}); },
             0.004, 1.0 / 20}),
    [](const auto& info) { return std::string(info.param.name); });

// A clock of the test's own for the cases below.
struct Stopwatch {
    double now = 0;
    TimeLeftEstimate estimate{[this] {
        return Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(now));
    }};
};

// 10 files of 1 MB at one a second: steady from the start.
void OneASecond(Stopwatch& w, int files)
{
    for (int i = 0; i < files; ++i) {
        w.now += 1;
        w.estimate.Observe(std::uint64_t(w.now), std::uint64_t(w.now) * kMB);
    }
}

TEST(TimeLeftShown, NothingBeforeItIsSteadyNorOnceThePassIsThrough)
{
    Stopwatch w;
    w.estimate.Start(10, 10 * kMB);
    EXPECT_EQ(w.estimate.SecondsLeft(), std::nullopt) << "nothing done yet";
    w.now = 0.2;
    w.estimate.Observe(0, kMB / 4);
    EXPECT_EQ(w.estimate.SecondsLeft(), std::nullopt) << "too soon";
    w.now = 0;
    w.estimate.Start(10, 10 * kMB);
    OneASecond(w, 3);
    ASSERT_TRUE(w.estimate.SecondsLeft());
    EXPECT_NEAR(*w.estimate.SecondsLeft(), 7, 0.01);
    OneASecond(w, 7);
    EXPECT_EQ(w.estimate.SecondsLeft(), std::nullopt) << "through";
}

// A disk that stalls: the figure counts down and does not climb, however
// long nothing moves; time on the stop question is no copying time.
TEST(TimeLeftShown, NeverRisesWhileNothingMovesAndStandsStillOverAPause)
{
    Stopwatch w;
    w.estimate.Start(10, 10 * kMB);
    OneASecond(w, 4);
    const double at4 = *w.estimate.SecondsLeft();
    double last = at4;
    for (int i = 0; i < 40; ++i) {
        w.now += 0.5;
        const std::optional<double> shown = w.estimate.SecondsLeft();
        ASSERT_TRUE(shown);
        EXPECT_LE(*shown, last) << "at " << w.now << " s";
        last = *shown;
    }

    Stopwatch p;
    p.estimate.Start(10, 10 * kMB);
    OneASecond(p, 4);
    const double before = *p.estimate.SecondsLeft();
    p.estimate.Pause();
    p.now += 60;
    EXPECT_DOUBLE_EQ(*p.estimate.SecondsLeft(), before) << "the question open a minute";
    p.estimate.Resume();
    p.now += 1;
    p.estimate.Observe(5, 5 * kMB);
    EXPECT_NEAR(*p.estimate.SecondsLeft(), 5, 0.01) << "after Go On, at the pace of before";
}

// A file costs its time whatever its size: a pass that so far did files of
// a few MB at 10 ms each plus 10 ms per MB gives one more of 100 MB a
// second and 10 ms, not what bytes alone (or files alone) would say.
TEST(TimeLeftModel, TellsTimePerFileFromTimePerByte)
{
    Stopwatch w;
    const std::uint64_t sizes[] = {1, 3, 2, 5, 1, 4, 2, 3, 1, 3, 2, 5, 1, 4, 2, 3, 1, 3, 2, 5, 1, 4, 2, 3};
    std::uint64_t total = 100 * kMB;
    for (std::uint64_t mb : sizes)
        total += mb * kMB;
    w.estimate.Start(std::size(sizes) + 1, total);
    std::uint64_t files = 0, bytes = 0;
    for (std::uint64_t mb : sizes) {
        w.now += 0.010 + 0.010 * double(mb);
        bytes += mb * kMB;
        w.estimate.Observe(++files, bytes);
    }
    ASSERT_TRUE(w.estimate.ModelSecondsLeft());
    EXPECT_NEAR(*w.estimate.ModelSecondsLeft(), 1.010, 0.001);
}

} // namespace
