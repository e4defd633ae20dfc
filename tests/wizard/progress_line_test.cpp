// The line under a progress page's bar: which step of how many, which file
// of how many, how much of the step's content, the file being copied; exact
// at the end of every step of a real pass.
#include "PassPlan.h"
#include "ProgressLine.h"
#include "WizardFixture.h"

#include <QFontMetrics>
#include <fstream>

namespace {

// "File N of N · step k of n · K of K KB" for a step that copied all of folder.
QString Finished(int k, int n, const fs::path& folder)
{
    std::uintmax_t files = 0, bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            ++files;
            bytes += entry.file_size();
        }
    const std::uintmax_t kb = (bytes + 1023) / 1024;
    return QStringLiteral("File %1 of %1 · step %2 of %3 · %4 of %4 KB").arg(files).arg(k).arg(n).arg(kb);
}

// A pass from the press that starts it: each step's line as the step ends
// has that step's exact counts; once the pass has ended no line stays.
struct StepCountCase {
    const char* name;
    void (*road)(WizardFixture&);        // to the page whose Continue runs the pass
    std::vector<const char*> steps;      // the CD folder each step copies, in order
    StaticText* mainWindow::*line;       // the progress page's line
    void (*ended)(mainWindow&);          // how the window shows the pass ended
};
void PrintTo(const StepCountCase& c, std::ostream* os) { *os << c.name; }

using ProgressLineTest = WizardCases<StepCountCase>;

TEST_P(ProgressLineTest, EveryStepEndsWithItsExactCounts)
{
    const StepCountCase& c = GetParam();
    c.road(*this);
    QStringList ended;
    Wizard().progressStepEnded = [&](const QString& line) { ended << line; };
    Continue();
    c.ended(Wizard());
    if (HasFatalFailure())
        return;
    QStringList expected;
    for (size_t k = 0; k < c.steps.size(); ++k)
        expected << Finished(int(k) + 1, int(c.steps.size()), sb.cd() / c.steps[k]);
    EXPECT_EQ(ended, expected);
    ASSERT_FALSE(ended.isEmpty());
    EXPECT_EQ((Wizard().*c.line)->Text(), QString()) << "the pass's end keeps no progress line";
}

void KeynoteEnded(mainWindow& w) { ASSERT_EQ(w.mainHeading->Text(), QStringLiteral("Installation Successful")); }

INSTANTIATE_TEST_SUITE_P(Passes, ProgressLineTest, ::testing::Values(
    StepCountCase{"Keynote", [](WizardFixture& f) { f.ToDestination(); },
                  {"Themes", "Backgrounds", "KeynoteTemplates", "LumoraFonts"}, &mainWindow::lblProgressLine, KeynoteEnded},
    // Steps not chosen are not counted.
    StepCountCase{"KeynoteThemesOnly",
                  [](WizardFixture& f) {
                      f.ToKeynoteOptions();
                      WizardFixture::Click(WizardFixture::Wizard().chkInstBg);
                      WizardFixture::Click(WizardFixture::Wizard().chkInstallKeyTemplates);
                  },
                  {"Themes", "LumoraFonts"}, &mainWindow::lblProgressLine, KeynoteEnded},
    StepCountCase{"PowerPoint", [](WizardFixture& f) { f.ToPowerPointLocations(); },
                  {"Backgrounds", "Templates", "LumoraFonts"}, &mainWindow::lblLMProgressLine,
                  [](mainWindow& w) { ASSERT_EQ(w.continueButton->Caption(), QStringLiteral("Finish")); }}),
    RowName);

// The line by itself, on a label of its own, fed the copy's events.
class LineAlone : public ::testing::Test {
protected:
    Sandbox sb;
    Window window{300, 100};
    StaticText* label = new StaticText(&window, QStringLiteral("line"), 0, 0, 300, 40);
    PassProgress progress;

    // As the copy reports a file it wrote: its bytes, then the event.
    void Copied(ProgressLine& line, const fs::path& file)
    {
        progress.AddBytes(fs::file_size(file));
        line.FileWritten(file, {});
    }

    PassPlan PlanOf(const std::vector<std::pair<std::string, std::uintmax_t>>& files)
    {
        for (const auto& [name, bytes] : files) {
            std::ofstream(sb.media / name).flush();
            fs::resize_file(sb.media / name, bytes);
        }
        PassPlan plan;
        plan.Add(FolderItem(sb.media), FolderItem(sb.volume));
        return plan;
    }
};

TEST_F(LineAlone, SizesReadInKilobytesOrMegabytes)
{
    struct Row { std::uintmax_t bytes; const char* text; };
    const Row rows[] = {
        {10, "File 0 of 1 · step 1 of 1 · 0 of 1 KB"},
        {900 * 1024, "File 0 of 1 · step 1 of 1 · 0 of 900 KB"},
        {5 * 1024 * 1024 + 512 * 1024, "File 0 of 1 · step 1 of 1 · 0.0 of 5.5 MB"},
        {150ull * 1024 * 1024, "File 0 of 1 · step 1 of 1 · 0 of 150 MB"},
    };
    for (const Row& row : rows) {
        fs::remove_all(sb.media);
        fs::create_directories(sb.media);
        ProgressLine line(*label, PlanOf({{"content.bin", row.bytes}}), progress);
        line.BeginStep(0);
        EXPECT_EQ(label->Text(), QString::fromUtf8(row.text)) << row.bytes;
    }
}

TEST_F(LineAlone, TheFileBeingCopiedIsTheSecondLineAndCountsFollowTheCopy)
{
    fs::create_directories(sb.media);
    ProgressLine line(*label, PlanOf({{"a.jpg", 3000}, {"b.jpg", 2000}}), progress);
    ProgressLine::Clock::time_point now = ProgressLine::Clock::now();
    line.SetClock([&now] { return now; });
    line.BeginStep(0);
    Sandbox::WriteFile(sb.volume / "a.jpg", std::string(3000, 'a'));

    line.BeforeWrite(sb.volume / "a.jpg", false);
    EXPECT_EQ(line.Text(), QStringLiteral("File 0 of 2 · step 1 of 1 · 0 of 5 KB\na.jpg"));
    Copied(line, sb.volume / "a.jpg");
    line.Refresh();
    EXPECT_EQ(label->Text(), QStringLiteral("File 0 of 2 · step 1 of 1 · 0 of 5 KB"))
        << "shown again only once kInterval has passed";
    now += ProgressLine::kInterval;   // the page's timer shows it
    line.Refresh();
    EXPECT_EQ(label->Text(), QStringLiteral("File 1 of 2 · step 1 of 1 · 3 of 5 KB\na.jpg"));

    line.EndStep();
    EXPECT_EQ(label->Text(), QStringLiteral("File 1 of 2 · step 1 of 1 · 3 of 5 KB"))
        << "a step that ended short says so";

    // Copies after the step (the web updater's) are no part of it.
    now += ProgressLine::kInterval;   // the line may be shown again
    line.BeforeWrite(sb.volume / "a.jpg", true);
    line.FileWritten(sb.volume / "a.jpg", {});
    line.Refresh();
    EXPECT_EQ(label->Text(), QStringLiteral("File 1 of 2 · step 1 of 1 · 3 of 5 KB"));
}

// The time left comes once a second of copying gives a rate, from the bytes
// still to copy in the whole pass, and goes when nothing is left.
TEST_F(LineAlone, TheTimeLeftFollowsTheRateOfTheWholePass)
{
    fs::create_directories(sb.media);
    ProgressLine line(*label, PlanOf({{"a.jpg", 1024 * 1024}, {"b.jpg", 3 * 1024 * 1024}}), progress);
    ProgressLine::Clock::time_point now = ProgressLine::Clock::now();
    line.SetClock([&now] { return now; });
    line.BeginStep(0);
    Sandbox::WriteFile(sb.volume / "a.jpg", std::string(1024 * 1024, 'a'));
    Sandbox::WriteFile(sb.volume / "b.jpg", std::string(3 * 1024 * 1024, 'b'));

    struct Row { std::chrono::milliseconds after; const char* file; const char* text; };
    const Row rows[] = {
        {std::chrono::milliseconds(500), "a.jpg", "File 1 of 2 · step 1 of 1 · 1.0 of 4.0 MB"},   // too soon for a rate
        {std::chrono::milliseconds(1500), nullptr, "File 1 of 2 · step 1 of 1 · 1.0 of 4.0 MB · about 5 s left"},   // 3 MB at 1 MB in 1.5 s
        {std::chrono::seconds(100), nullptr, "File 1 of 2 · step 1 of 1 · 1.0 of 4.0 MB · about 5 min left"},
        {std::chrono::seconds(140), "b.jpg", "File 2 of 2 · step 1 of 1 · 4.0 of 4.0 MB"},          // nothing left
    };
    const ProgressLine::Clock::time_point start = now;
    for (const Row& row : rows) {
        now = start + row.after;
        if (row.file)
            Copied(line, sb.volume / row.file);
        EXPECT_EQ(line.Text(), QString::fromUtf8(row.text)) << row.after.count() << " ms";
    }
}

// Time spent on the stop question is no copying time: after "Go On" the
// time left goes on from where it stood instead of jumping up, and a small
// rise from one file to the next does not show, while the clock still
// counts it down.
TEST_F(LineAlone, TheTimeLeftStandsStillOverAPauseAndDoesNotFlickerUp)
{
    fs::create_directories(sb.media);
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (char c = 'a'; c <= 'j'; ++c)
        files.push_back({std::string(1, c) + ".bin", 1024 * 1024});
    ProgressLine line(*label, PlanOf(files), progress);
    ProgressLine::Clock::time_point now = ProgressLine::Clock::now();
    line.SetClock([&now] { return now; });
    const ProgressLine::Clock::time_point start = now;
    line.BeginStep(0);
    for (const auto& [name, bytes] : files)
        Sandbox::WriteFile(sb.volume / name, std::string(bytes, 'x'));
    auto copied = [&](const char* name, std::chrono::milliseconds at) {
        now = start + at;
        Copied(line, sb.volume / name);
        return line.Text().section(QStringLiteral(" · "), 3);
    };
    using std::chrono::milliseconds;
    using std::chrono::seconds;

    EXPECT_EQ(copied("a.bin", milliseconds(1000)), QStringLiteral("about 9 s left"));   // 1 MB a second
    EXPECT_EQ(copied("b.bin", milliseconds(2000)), QStringLiteral("about 8 s left"));
    {
        ProgressLine::PauseScope question;   // the stop question, open for a minute
        now += seconds(60);
        EXPECT_EQ(line.Text().section(QStringLiteral(" · "), 3), QStringLiteral("about 8 s left"));
    }
    // Go On: a second later the next file, at the same rate as before.
    EXPECT_EQ(copied("c.bin", seconds(63)), QStringLiteral("about 7 s left"));
    // A little slower (6 MB left at 4 MB in 4.2 s would read 7 s): the
    // clock's 5.8 s stays.
    EXPECT_EQ(copied("d.bin", milliseconds(64200)), QStringLiteral("about 6 s left"));
    // Much slower (5 MB left at 5 MB in 14 s): the estimate moves up.
    EXPECT_EQ(copied("e.bin", seconds(74)), QStringLiteral("about 14 s left"));
}

// A long name keeps its start and its extension on the one line under the
// counts, cut in the middle to what the label's font fits in its width.
TEST_F(LineAlone, ALongFileNameIsElidedInTheMiddleToTheLabelsWidth)
{
    fs::create_directories(sb.media);
    const std::string name = "Lumora Background " + std::string(200, 'W') + " final.jpg";
    ProgressLine line(*label, PlanOf({{name, 10}}), progress);
    line.BeginStep(0);
    line.BeforeWrite(sb.volume / name, false);

    const QStringList lines = line.Text().split(QChar(10));
    ASSERT_EQ(lines.size(), 2);
    const QString shown = lines[1];
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Lumora Background"))) << shown;
    EXPECT_TRUE(shown.endsWith(QStringLiteral("final.jpg"))) << shown;
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown;
    const QWidget* widget = label->Widget();
    EXPECT_LE(QFontMetrics(widget->font()).horizontalAdvance(shown), widget->contentsRect().width());

    // A short name is shown whole.
    line.BeforeWrite(sb.volume / "a.jpg", false);
    EXPECT_EQ(line.Text().split(QChar(10)).value(1), QStringLiteral("a.jpg"));
}

} // namespace
