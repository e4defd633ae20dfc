// The hold the stop question puts on a running pass: a check point reached
// while the question is open waits for the answer, and goes on (Go On) or
// stops (Stop) as it says.
#include "Interruption.h"

#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>

namespace {

struct HoldCase {
    const char* name;
    bool stop;   // the answer: Stop asks a stop, Go On ends the hold
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class InterruptionHold : public ::testing::TestWithParam<HoldCase> {
protected:
    void SetUp() override { Interruption::Clear(); }
    void TearDown() override { Interruption::Clear(); }
};

TEST_P(InterruptionHold, ACheckPointWaitsForTheAnswer)
{
    std::optional<Interruption::Hold> question(std::in_place);
    std::atomic<bool> answered{false}, through{false};
    bool stopped = false, beforeTheAnswer = false;
    std::thread pass([&] {
        stopped = Interruption::CheckPoint();
        beforeTheAnswer = !answered;
        through = true;
    });
    // Until the pass waits at its check point, or went through it.
    while (Interruption::Waiting() == 0 && !through)
        std::this_thread::yield();
    answered = true;
    if (GetParam().stop)
        Interruption::Request();
    else
        question.reset();
    pass.join();
    EXPECT_FALSE(beforeTheAnswer) << "the check point did not wait";
    EXPECT_EQ(stopped, GetParam().stop);
    EXPECT_EQ(Interruption::Waiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(, InterruptionHold, ::testing::Values(HoldCase{"GoOn", false}, HoldCase{"Stop", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
