// A pass that fails on the disk says why where the person reads its outcome:
// the Keynote Finish page in its note, the PowerPoint progress page in its
// closing statement. What it says is the failure the call that failed
// reported, kept as it was (passFailure); the headings and messages of the
// error ending stay.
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
    // The failure the pass keeps; a path ending in "/" stands for any item
    // below that folder (which file the disk fills on is the system's choice).
    std::function<ExpectedFailure(const WizardFixture&)> failure;
    const char* words;     // what the page then says first, "" when not checked here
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

// The user's file named Lumora where the installer's Applications:Lumora goes.
std::string FileWhereLumoraGoes(WizardFixture& t, std::vector<std::shared_ptr<void>>&)
{
    Sandbox::WriteFile(t.LumoraApp(), "the user's");
    return {};
}

// Every copy and the last file went through; the disk refuses the line of
// the pass's record that commits it.
std::string RefusedCommitLine(WizardFixture&, std::vector<std::shared_ptr<void>>& keep)
{
    keep.push_back(std::make_shared<ScopedFileFault>([](FileOp op, const fs::path& target) {
        return op == FileOp::Write && target.filename() == "pass-record" ? EIO : 0;
    }));
    return {};
}

ExpectedFailure CommitLine(const WizardFixture& t)
{
    return {FileAction::Write, EIO, t.sb.volume / "Library" / "Application Support" / "Lumora Installer" / "pass-record"};
}

ExpectedFailure LumoraInPlace(const WizardFixture& t)
{
    return {FileAction::CreateFolder, EEXIST, t.LumoraApp(), FileProblem::FileInPlace};
}

TEST_P(FailureReason, TheErrorEndingShowsTheFailureTheCallReported)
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

    ExpectedFailure expected = row.failure(*this);
    if (!expected.path.has_filename()) {   // any item in that folder
        EXPECT_EQ(w.passFailure.path.string().rfind(expected.path.string(), 0), 0u) << w.passFailure.Text().toStdString();
        expected.path = w.passFailure.path;
    }
    EXPECT_TRUE(IsFailure(w.passFailure, expected));
    // The page tells that failure, then what the undoing did.
    const QString shown = row.powerPoint ? w.lblFinishstmt->Text() : w.lblFinishNote->Text();
    EXPECT_TRUE(shown.startsWith(w.passFailure.Text() + QChar(10))) << shown;
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(row.words))) << shown;
    EXPECT_TRUE(w.passUndone);
    EXPECT_TRUE(w.passLeft.isEmpty());
    EXPECT_FALSE(fs::exists(row.powerPoint ? PrefFile() : LogFile()));
}

INSTANTIATE_TEST_SUITE_P(, FailureReason, ::testing::Values(
    // The volume fills as the themes' files take their names, their data in
    // already: the first copy that needs room is the backgrounds'.
    ReasonRow{"KeynoteOntoAVolumeThatFillsUp", FullVolume, false,
              [](const WizardFixture& t) { return ExpectedFailure{FileAction::Copy, ENOSPC, t.sb.cd() / "Backgrounds" / ""}; }, ""},
    ReasonRow{"PowerPointRefusedWrite", RefusedWrite, true,
              [](const WizardFixture& t) {
                  return ExpectedFailure{FileAction::Copy, EACCES, t.sb.cd() / "Templates" / "Lumora Pitch.pot"};
              },
              ""},
    ReasonRow{"KeynoteFileWhereLumoraGoes", FileWhereLumoraGoes, false, LumoraInPlace,
              "Cannot create the folder “MacHD:Applications:Lumora”: a file of that name is in its place\n"},
    ReasonRow{"PowerPointFileWhereLumoraGoes", FileWhereLumoraGoes, true, LumoraInPlace,
              "Cannot create the folder “MacHD:Applications:Lumora”: a file of that name is in its place\n"},
    ReasonRow{"KeynoteCommitLineRefused", RefusedCommitLine, false, CommitLine, ""},
    ReasonRow{"PowerPointCommitLineRefused", RefusedCommitLine, true, CommitLine, ""}),
    RowName);

} // namespace
