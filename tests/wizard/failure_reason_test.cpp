// A pass that fails on the disk says why where the person reads its outcome:
// the Keynote Finish page in its note, the PowerPoint progress page in its
// closing statement. The headings and messages of the error ending stay.
#include "WizardFixture.h"
#include "FileFaults.h"
#include "SmallVolume.h"

#include <functional>
#include <memory>

namespace {

const QString kErrorHeading = QStringLiteral("Error occured during Installation");

struct ReasonRow {
    const char* name;
    // Brings about the fault; gives a reason to skip, or "".
    std::function<std::string(WizardFixture&, std::vector<std::shared_ptr<void>>&)> arrange;
    bool powerPoint;       // the PowerPoint road, else the Keynote one
    const char* reason;    // the system's words
    const char* file;
};
void PrintTo(const ReasonRow& row, std::ostream* os) { *os << row.name; }

using FailureReason = WizardCases<ReasonRow>;

// The volume has room when the pass starts and fills up (as another program
// could fill it) just before the first theme is written.
std::string FullVolume(WizardFixture& t, std::vector<std::shared_ptr<void>>& keep)
{
    auto volume = std::make_shared<SmallVolume>(t.sb.volume, "4m");
    if (!volume->Mounted())
        return volume->Why();
    keep.push_back(volume);
    fs::create_directories(t.sb.volume / "Library" / "Preferences");
    keep.push_back(std::make_shared<ScopedFileFault>([volume, filled = false](FileOp op, const fs::path&) mutable {
        if (op == FileOp::Write && !filled)
            filled = volume->LeaveFree(0);
        return 0;
    }));
    return {};
}

std::string RefusedWrite(WizardFixture&, std::vector<std::shared_ptr<void>>& keep)
{
    keep.push_back(std::make_shared<ScopedFileFault>([](FileOp op, const fs::path& target) {
        return op == FileOp::Write && target.parent_path().filename() == "Templates" ? EACCES : 0;
    }));
    return {};
}

TEST_P(FailureReason, TheErrorEndingShowsTheFileAndTheSystemsReason)
{
    const ReasonRow& row = GetParam();
    std::vector<std::shared_ptr<void>> keep;
    if (const std::string skip = row.arrange(*this, keep); !skip.empty())
        GTEST_SKIP() << skip;
    mainWindow& w = Wizard();
    if (row.powerPoint) {
        ToPowerPointLocations();
        Continue();
        ASSERT_EQ(Page(), wizard::PowerPointProgress);
    } else {
        ToDestination();
        Continue();
        ASSERT_EQ(Page(), wizard::Finish);
        EXPECT_EQ(w.lblFinishMessage->Text(), QStringLiteral("Click Close button to exit installation. "));
    }
    EXPECT_EQ(w.mainHeading->Text(), kErrorHeading);
    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Close"));
    const QString shown = row.powerPoint ? w.lblFinishstmt->Text() : w.lblFinishNote->Text();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(row.reason))) << shown;
    EXPECT_TRUE(shown.contains(QString::fromUtf8(row.file))) << shown;
}

INSTANTIATE_TEST_SUITE_P(, FailureReason, ::testing::Values(
    ReasonRow{"KeynoteOntoAVolumeThatFillsUp", FullVolume, false, "No space left on device", ".kth"},
    ReasonRow{"PowerPointRefusedWrite", RefusedWrite, true, "Permission denied", "Templates"}),
    RowName);

} // namespace
