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

    progress.BeginFile("a.jpg");   // named from its first byte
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
    progress.BeginFile("a.jpg");
    line.FileWritten(sb.volume / "a.jpg", {});
    line.Refresh();
    EXPECT_EQ(label->Text(), QStringLiteral("File 1 of 2 · step 1 of 1 · 3 of 5 KB"));
}

// A big file moves the line and the bar while it is copied, by the bytes
// written so far, and is named from its first byte; the bar reads as the
// line's "x of y".
TEST_F(LineAlone, ABigFileMovesTheLineAndTheBarWhileItIsCopied)
{
    fs::create_directories(sb.media);
    ProgressLine line(*label, PlanOf({{"big.mov", 200 * 1024 * 1024}, {"empty.txt", 0}}), progress);
    line.BeginStep(0);
    int value = -1, maximum = -1;
    ASSERT_TRUE(line.Share(value, maximum));
    EXPECT_EQ(value, 0);

    progress.BeginFile("big.mov");
    progress.AddBytes(50 * 1024 * 1024);   // a quarter of it written
    EXPECT_EQ(line.Text(), QStringLiteral("File 0 of 2 · step 1 of 1 · 50 of 200 MB\nbig.mov"));
    ASSERT_TRUE(line.Share(value, maximum));
    EXPECT_EQ(value * 4, maximum);

    line.EndStep();
    EXPECT_FALSE(line.Share(value, maximum)) << "between steps the bar is the engine's";
}

// The copy's workers write two files at once: the line names the one that
// has been copied longest (a big file stays named while small ones pass by
// on the other worker), and the other once it is done.
TEST_F(LineAlone, OfTheFilesInFlightTheLineNamesTheOneBegunFirst)
{
    fs::create_directories(sb.media);
    ProgressLine line(*label, PlanOf({{"big.mov", 20 * 1024 * 1024}, {"a.jpg", 10}, {"b.jpg", 10}}), progress);
    line.BeginStep(0);
    const auto named = [&] { return line.Text().section(QChar(10), 1); };

    const std::uint64_t big = progress.BeginFile("big.mov");
    const std::uint64_t a = progress.BeginFile("a.jpg");
    EXPECT_EQ(named(), QStringLiteral("big.mov")) << "a small file begun beside it";
    progress.EndFile(a);
    progress.BeginFile("b.jpg");
    EXPECT_EQ(named(), QStringLiteral("big.mov"));
    progress.EndFile(big);
    EXPECT_EQ(named(), QStringLiteral("b.jpg")) << "the big one done, the one still being written";
}

// The line shows the estimate's time left over the whole pass, and stands
// still while the stop question is open.
TEST_F(LineAlone, TheTimeLeftCountsThePassAndStandsStillOverAPause)
{
    fs::create_directories(sb.media);
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (char c = 'a'; c <= 'j'; ++c)
        files.push_back({std::string(1, c) + ".bin", 1024 * 1024});
    ProgressLine line(*label, PlanOf(files), progress);
    ProgressLine::Clock::time_point now = ProgressLine::Clock::now();
    line.SetClock([&now] { return now; });
    line.BeginStep(0);
    auto copied = [&](const std::string& name) {
        now += std::chrono::seconds(1);   // 1 MB a second
        progress.AddBytes(1024 * 1024);
        line.FileWritten(sb.volume / name, {});
        return line.Text().section(QStringLiteral(" · "), 3);
    };

    EXPECT_EQ(copied("a.bin"), QStringLiteral("about 9 s left"));
    EXPECT_EQ(copied("b.bin"), QStringLiteral("about 8 s left"));
    {
        ProgressLine::PauseScope question;   // the stop question, open for a minute
        now += std::chrono::seconds(60);
        EXPECT_EQ(line.Text().section(QStringLiteral(" · "), 3), QStringLiteral("about 8 s left"));
    }
    EXPECT_EQ(copied("c.bin"), QStringLiteral("about 7 s left")) << "after Go On, at the pace of before";
}

// A long name keeps its start and its extension on the one line under the
// counts, cut in the middle to what the label's font fits in its width: the
// label lays it out on one line, never wrapped to a clipped second one.
TEST_F(LineAlone, ALongFileNameIsElidedInTheMiddleToOneLineOfTheLabel)
{
    fs::create_directories(sb.media);
    const std::string name = "Lumora Background Collection Volume Two " + std::string(150, 'W') + " final version.jpg";
    ProgressLine line(*label, PlanOf({{name, 10}}), progress);
    line.BeginStep(0);
    const std::uint64_t longOne = progress.BeginFile(name);

    const QStringList lines = line.Text().split(QChar(10));
    ASSERT_EQ(lines.size(), 2);
    const QString shown = QString(lines[1]).replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Lumora Background"))) << shown;
    EXPECT_TRUE(shown.endsWith(QStringLiteral("final version.jpg"))) << shown;
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown;
    // As the label lays its text out: two lines, the counts and the name.
    label->SetText(line.Text());
    const QWidget* widget = label->Widget();
    const QFontMetrics metrics(widget->font());
    const QRect laidOut = metrics.boundingRect(QRect(0, 0, widget->contentsRect().width(), 1000),
                                               Qt::TextWordWrap, label->Text());
    EXPECT_LE(laidOut.height(), 2 * metrics.lineSpacing()) << label->Text();

    // A short name is shown whole.
    progress.EndFile(longOne);
    progress.BeginFile("a.jpg");
    EXPECT_EQ(line.Text().split(QChar(10)).value(1), QStringLiteral("a.jpg"));
}

} // namespace
