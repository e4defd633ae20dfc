// The start's clearing of what a killed run left: the install log's folders
// always, the content destinations only when a pass left its record.
#include "EngineTestSupport.h"
#include "StaleTemporaries.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A name a run that has ended gave a temporary.
std::string deadRunsTemporary(int serial)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return ".lumora-" + std::to_string(child) + "-" + std::to_string(serial) + "-1.tmp";
}

class StaleTemporariesTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StaleTemporariesTest, ContentIsSearchedOnlyAfterAPassLeftItsRecord)
{
    const bool passLeft = GetParam();
    const fs::path content = box.volume / "Applications" / "Lumora" / "Backgrounds" / deadRunsTemporary(1);
    const fs::path log = box.home / "Library" / "Preferences" / "Brenwick" / deadRunsTemporary(2);
    Sandbox::WriteFile(content, "half");
    Sandbox::WriteFile(log, "half");

    EXPECT_EQ(StaleTemporaries::Remove(passLeft), passLeft ? 2 : 1);

    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(fs::exists(content), !passLeft);
}

INSTANTIATE_TEST_SUITE_P(Start, StaleTemporariesTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "PassLeftItsRecord" : "NoRecord"); });

} // namespace
