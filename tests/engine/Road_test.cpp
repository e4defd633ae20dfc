// The road as a model, without the window: what is found, the plan made
// from the choices (or its refusal), the files a run leaves and its outcome,
// for each road and each state an earlier installation may have left.
#include "EngineTestSupport.h"
#include "PassJournal.h"
#include "ReportedCopy.h"
#include "RoadOutcome.h"
#include "RoadRunner.h"

#include <QStringList>
#include <optional>

namespace {

// What a host hears, as short words: "began themes 1/4", "ended themes ok",
// "phase Finishing".
class HeardHost : public RoadHost {
public:
    void StepBegan(const RoadStep& step, int number, int count, const PassProgress&) override
    {
        heard << QStringLiteral("began %1 %2/%3").arg(int(step.kind)).arg(number).arg(count);
    }
    void StepEnded(const RoadStep& step, bool succeeded) override
    {
        heard << QStringLiteral("ended %1 %2").arg(int(step.kind)).arg(succeeded ? "ok" : "failed");
    }
    void PhaseBegan(PassPhase phase) override { heard << QStringLiteral("phase %1").arg(int(phase)); }
    QStringList heard;
};

class RoadTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        box.MakeCD();
        fs::create_directories(box.volume / "Library" / "Preferences");
        office = box.root / "Office 2004";
        fs::create_directories(office / "Office" / "StartUp" / "Powerpoint");
    }

    // The machine as SetUp leaves it, for the next row of a table.
    void Fresh()
    {
        Global::Reset();
        for (const fs::path& folder : {box.volume, box.home, box.media, office}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        SetUp();
    }

    RoadPlan Plan(RoadProgram program, RoadVerb verb, std::optional<KeynoteParts> parts = {})
    {
        const RoadMachine machine = RoadMachine::Find();
        RoadChoices choices = RoadChoices::Defaults(program, verb, machine);
        if (parts) {
            choices.parts = *parts;
            choices.partsNamed = true;
        }
        choices.office = FolderItem(office);
        return RoadPlan::Make(machine, choices);
    }

    RoadOutcome Run(const RoadPlan& plan)
    {
        HeardHost host;
        const RoadOutcome outcome = RoadRunner(host).Run(plan);
        heard = host.heard;
        Global::Reset();
        return outcome;
    }

    RoadOutcome Install(std::optional<KeynoteParts> parts = {})
    {
        return Run(Plan(RoadProgram::Keynote, RoadVerb::Install, parts));
    }

    fs::path Themes() const { return box.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"; }
    fs::path Lumora() const { return box.volume / "Applications" / "Lumora"; }

    static std::vector<RoadStepKind> Kinds(const RoadPlan& plan)
    {
        std::vector<RoadStepKind> kinds;
        for (const RoadStep& step : plan.Steps())
            kinds.push_back(step.kind);
        return kinds;
    }

    fs::path office;
    QStringList heard;
};

// The states an earlier installation may have left, made by a full Keynote
// installation and then changed.
enum class Earlier { None, Complete, Partial, Changed };

const char* Name(Earlier earlier)
{
    switch (earlier) {
    case Earlier::None: return "none";
    case Earlier::Complete: return "complete";
    case Earlier::Partial: return "partial";
    case Earlier::Changed: return "changed";
    }
    return "";
}

// A Keynote installation with each choice of parts, over each earlier state:
// the plan's steps, the files it leaves (the CD's in every chosen folder,
// nothing in the others unless an earlier run put it there) and success. A
// user's change to an installed file is repaired by the copy (the CD's file
// differs), a file the user added stays.
TEST_F(RoadTest, KeynoteInstallPlansAndInstallsTheChosenPartsOverEveryEarlierState)
{
    struct Row {
        const char* name;
        KeynoteParts parts;
        std::vector<RoadStepKind> steps;
    };
    using K = RoadStepKind;
    const Row rows[] = {
        {"all", KeynoteParts::All(), {K::Themes, K::Backgrounds, K::KeynoteTemplates, K::Fonts}},
        {"themes only", {KeynotePart::Themes}, {K::Themes}},
        {"backgrounds and fonts", {KeynotePart::Backgrounds, KeynotePart::Fonts}, {K::Backgrounds, K::Fonts}},
    };
    for (const Row& row : rows) {
        for (const Earlier earlier : {Earlier::None, Earlier::Complete, Earlier::Partial, Earlier::Changed}) {
            SCOPED_TRACE(std::string(row.name) + ", earlier: " + Name(earlier));
            Fresh();
            if (earlier != Earlier::None) {
                ASSERT_EQ(Install().result, RoadResult::Succeeded);
                Sandbox::WriteFile(Themes() / "Mine.kth", "the user's");
            }
            if (earlier == Earlier::Partial)
                fs::remove(Lumora() / "Backgrounds" / "Dusk.jpg");
            if (earlier == Earlier::Changed)
                Sandbox::WriteFile(Lumora() / "LumoraFonts" / "Lumora Sans.ttf", "edited by the user");

            const RoadPlan plan = Plan(RoadProgram::Keynote, RoadVerb::Install, row.parts);
            ASSERT_FALSE(plan.Refused()) << plan.Refusal()->text.toStdString();
            EXPECT_EQ(Kinds(plan), row.steps);
            EXPECT_EQ(plan.CountedSteps(), int(row.steps.size()));
            const RoadOutcome outcome = Run(plan);

            EXPECT_EQ(outcome.result, RoadResult::Succeeded) << outcome.failure.Text().toStdString();
            EXPECT_EQ(outcome.ExitStatus(), 0);
            const bool before = earlier != Earlier::None;
            const struct {
                KeynotePart part;
                fs::path installed;
                fs::path cd;
            } places[] = {{KeynotePart::Themes, Themes(), box.cd() / "Themes"},
                          {KeynotePart::Backgrounds, Lumora() / "Backgrounds", box.cd() / "Backgrounds"},
                          {KeynotePart::KeynoteTemplates, Lumora() / "KeynoteTemplates", box.cd() / "KeynoteTemplates"},
                          {KeynotePart::Fonts, Lumora() / "LumoraFonts", box.cd() / "LumoraFonts"}};
            for (const auto& place : places) {
                if (row.parts.Has(place.part)) {
                    auto contents = Sandbox::Contents(place.installed, "Mine.kth");
                    EXPECT_EQ(contents, Sandbox::Contents(place.cd)) << place.installed;
                } else if (!before) {
                    EXPECT_FALSE(fs::exists(place.installed)) << place.installed;
                }
            }
            if (before) {
                EXPECT_EQ(Sandbox::ReadFile(Themes() / "Mine.kth"), "the user's");
            }
            const std::string log = Sandbox::ReadFile(box.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log");
            // What an earlier run installed stays recorded.
            const bool themes = row.parts.Has(KeynotePart::Themes) || before;
            EXPECT_NE(log.find(themes ? "Themes=yes" : "Themes=no"), std::string::npos) << log;
        }
    }
}

// The uninstall over each earlier state: nothing recorded is nothing to do;
// otherwise what the receipts list goes, a file the user changed stays (and
// is named), a file already gone is no failure.
TEST_F(RoadTest, UninstallOverEveryEarlierState)
{
    struct Row {
        Earlier earlier;
        RoadResult result;
        bool keptNamed;
    };
    const Row rows[] = {{Earlier::None, RoadResult::NothingToDo, false},
                        {Earlier::Complete, RoadResult::Succeeded, false},
                        {Earlier::Partial, RoadResult::Succeeded, false},
                        {Earlier::Changed, RoadResult::Succeeded, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(Name(row.earlier));
        Fresh();
        if (row.earlier != Earlier::None) {
            ASSERT_EQ(Install().result, RoadResult::Succeeded);
        }
        if (row.earlier == Earlier::Partial)
            fs::remove(Themes() / "Lumora Blue.kth");
        if (row.earlier == Earlier::Changed)
            Sandbox::WriteFile(Themes() / "Lumora Green.kth", "edited by the user");

        const RoadPlan plan = Plan(RoadProgram::Keynote, RoadVerb::Uninstall);
        const RoadOutcome outcome = Run(plan);

        EXPECT_EQ(outcome.result, row.result) << outcome.failure.Text().toStdString();
        EXPECT_EQ(outcome.ExitStatus(), 0);
        if (row.earlier == Earlier::None) {
            ASSERT_TRUE(outcome.refusal);
            EXPECT_EQ(outcome.refusal->kind, RoadRefusal::Kind::NothingToUninstall);
            continue;
        }
        EXPECT_EQ(Kinds(plan), (std::vector{RoadStepKind::RemoveThemes, RoadStepKind::RemoveBackgrounds,
                                            RoadStepKind::RemoveKeynoteTemplates}));
        EXPECT_FALSE(fs::exists(Lumora() / "Backgrounds"));
        EXPECT_FALSE(fs::exists(Lumora() / "KeynoteTemplates"));
        if (row.keptNamed) {
            EXPECT_EQ(Sandbox::Tree(Themes()), "Lumora Green.kth\n");
            EXPECT_TRUE(outcome.kept.join('\n').contains("Kept 1 file")) << outcome.kept.join('\n').toStdString();
        } else {
            EXPECT_FALSE(fs::exists(Themes()));
            EXPECT_TRUE(outcome.kept.isEmpty()) << outcome.kept.join('\n').toStdString();
        }
    }
}

// PowerPoint, fresh and over a complete earlier installation: the add-in in
// the Office folder, the rest in the default folders, pref.txt last.
TEST_F(RoadTest, PowerPointInstallsTheAddInAndItsContent)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "fresh" : "over an earlier installation");
        const RoadPlan plan = Plan(RoadProgram::PowerPoint, RoadVerb::Install);
        ASSERT_FALSE(plan.Refused()) << plan.Refusal()->text.toStdString();
        EXPECT_EQ(plan.CountedSteps(), 3);
        const RoadOutcome outcome = Run(plan);
        EXPECT_EQ(outcome.result, RoadResult::Succeeded) << outcome.failure.Text().toStdString();
        EXPECT_EQ(Sandbox::Contents(office / "Office" / "StartUp" / "Powerpoint"), Sandbox::Contents(box.cd() / "PPA"));
        EXPECT_EQ(Sandbox::Contents(Lumora() / "Backgrounds"), Sandbox::Contents(box.cd() / "Backgrounds"));
        EXPECT_EQ(Sandbox::Contents(Lumora() / "Templates"), Sandbox::Contents(box.cd() / "Templates"));
        EXPECT_EQ(Sandbox::Contents(Lumora() / "LumoraWebUpdater"), Sandbox::Contents(box.cd() / "LumoraWebUpdater"));
        EXPECT_TRUE(fs::exists(box.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"));
        // The steps the line counts are numbered; the add-in and the web
        // updater are steps of no number.
        EXPECT_EQ(heard.filter("began").join(','),
                  QStringLiteral("began %1 0/3,began %2 1/3,began %3 2/3,began %4 3/3,began %5 0/3")
                      .arg(int(RoadStepKind::AddIn))
                      .arg(int(RoadStepKind::PowerPointBackgrounds))
                      .arg(int(RoadStepKind::PowerPointTemplates))
                      .arg(int(RoadStepKind::PowerPointFonts))
                      .arg(int(RoadStepKind::WebUpdater)));
        EXPECT_TRUE(heard.contains(QStringLiteral("phase %1").arg(int(PassPhase::Finishing))));
    }
}

// A refusal says why, and how the window shows it, before anything is
// written: making the plan leaves the machine as it was.
TEST_F(RoadTest, RefusalsComeBeforeAnyWrite)
{
    using Kind = RoadRefusal::Kind;
    using Shown = RoadRefusal::Shown;
    struct Row {
        const char* name;
        std::function<void(const Sandbox& box, const fs::path& office)> make;
        RoadProgram program;
        std::optional<KeynoteParts> parts;
        Kind kind;
        Shown shown;
        QString text;
    };
    const Row rows[] = {
        {"neither themes nor backgrounds", [](const Sandbox&, const fs::path&) {}, RoadProgram::Keynote,
         KeynoteParts{KeynotePart::Fonts}, Kind::NothingChosen, Shown::MessageSheet, "Select items to Install."},
        {"the CD has neither themes nor backgrounds",
         []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) {
             fs::remove_all(box.cd() / "Themes");
             fs::remove_all(box.cd() / "Backgrounds");
         },
         RoadProgram::Keynote, std::nullopt, Kind::NothingChosen, Shown::MessageSheet, "Select items to Install."},
        {"themes named, not on the CD", []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) { fs::remove_all(box.cd() / "Themes"); },
         RoadProgram::Keynote, KeynoteParts{KeynotePart::Themes}, Kind::ContentMissing, Shown::FinishPage, "Themes"},
        {"fonts named, not on the CD", []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) { fs::remove_all(box.cd() / "LumoraFonts"); },
         RoadProgram::Keynote, KeynoteParts{KeynotePart::Themes, KeynotePart::Fonts}, Kind::ContentMissing,
         Shown::FinishPage, "LumoraFonts"},
        {"no system volume", []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) { fs::remove_all(box.volume / "Library" / "Preferences"); },
         RoadProgram::Keynote, std::nullopt, Kind::NoSystemVolume, Shown::MessageBox,
         "Cannot find OS Volume. Select alternate location."},
        {"PowerPoint: no Office folder", []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) { fs::remove_all(office / "Office"); },
         RoadProgram::PowerPoint, std::nullopt, Kind::NoOfficeFolder, Shown::MessageBox, "Select Microsoft Office folder"},
        {"PowerPoint: no StartUp folder",
         []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) { fs::remove_all(office / "Office" / "StartUp"); },
         RoadProgram::PowerPoint, std::nullopt, Kind::NoStartUpFolder, Shown::FolderChooser, "Office/StartUp/Powerpoint"},
        {"PowerPoint: no add-in on the CD", []([[maybe_unused]] const Sandbox& box, [[maybe_unused]] const fs::path& office) { fs::remove_all(box.cd() / "PPA"); },
         RoadProgram::PowerPoint, std::nullopt, Kind::NoAddIn, Shown::MessageBox, "Enter a Valid path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        row.make(box, office);
        const std::string before = Sandbox::Listing(box.root);

        const RoadPlan plan = Plan(row.program, RoadVerb::Install, row.parts);

        ASSERT_TRUE(plan.Refused());
        EXPECT_EQ(plan.Refusal()->kind, row.kind);
        EXPECT_EQ(plan.Refusal()->shown, row.shown);
        EXPECT_TRUE(plan.Refusal()->text.contains(row.text)) << plan.Refusal()->text.toStdString();
        const RoadOutcome outcome = Run(plan);
        EXPECT_EQ(outcome.result, RoadResult::Refused);
        EXPECT_EQ(outcome.ExitStatus(), 1);
        EXPECT_TRUE(heard.isEmpty()) << heard.join(',').toStdString();
        EXPECT_EQ(Sandbox::Listing(box.root), before);
    }
}

// A failed step fails the road whatever comes after it: the pass is undone
// (the themes already copied go), no later step runs, and the failure kept
// is the first one, naming the file in the way.
TEST_F(RoadTest, AFailedStepFailsTheRoadAndKeepsTheFirstFailure)
{
    Sandbox::WriteFile(Lumora(), "a file of the user's where a folder goes");
    const RoadOutcome outcome = Install();

    EXPECT_EQ(outcome.result, RoadResult::Failed);
    EXPECT_EQ(outcome.ExitStatus(), 1);
    EXPECT_EQ(outcome.failure.problem, FileProblem::FileInPlace) << outcome.failure.Text().toStdString();
    EXPECT_EQ(outcome.failure.path, Lumora());
    EXPECT_TRUE(outcome.undone);
    EXPECT_TRUE(outcome.left.isEmpty()) << outcome.left.join(';').toStdString();
    EXPECT_FALSE(fs::exists(Themes()));
    EXPECT_EQ(Sandbox::ReadFile(Lumora()), "a file of the user's where a folder goes");
    EXPECT_FALSE(fs::exists(box.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"));
    const QString backgrounds = QString::number(int(RoadStepKind::Backgrounds));
    EXPECT_TRUE(heard.contains("ended " + backgrounds + " failed")) << heard.join(',').toStdString();
    EXPECT_FALSE(heard.filter("began " + QString::number(int(RoadStepKind::Fonts))).size()) << heard.join(',').toStdString();
    EXPECT_TRUE(heard.contains(QStringLiteral("phase %1").arg(int(PassPhase::RolledBack))));
}

// The rules themselves: any failure fails; the first failure that gave a
// reason is kept, a later one (often only its effect) is not.
TEST(StepVerdicts, AFailureFailsTheRoadAndTheFirstReasonIsKept)
{
    const FileError full(FileAction::Write, ENOSPC, "/v/a");
    const FileError later(FileAction::Write, EIO, "/v/b");
    struct Row {
        const char* name;
        std::vector<std::pair<bool, FileError>> steps;
        bool failed;
        FileError first;
    };
    const Row rows[] = {
        {"all succeed", {{true, {}}, {true, {}}}, false, {}},
        {"one fails", {{true, {}}, {false, full}, {true, {}}}, true, full},
        {"two fail: the first is kept", {{false, full}, {false, later}}, true, full},
        {"a failure without a reason, then one with", {{false, {}}, {false, later}}, true, later},
        {"a success after a failure does not clear it", {{false, full}, {true, {}}}, true, full},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StepVerdicts verdicts;
        for (const auto& [ok, reason] : row.steps)
            EXPECT_EQ(verdicts.Report(ok, reason), ok);
        EXPECT_EQ(verdicts.Failed(), row.failed);
        EXPECT_EQ(verdicts.FirstFailure().code, row.first.code);
        EXPECT_EQ(verdicts.FirstFailure().path, row.first.path);
    }
}

// The defaults are the options pages' own, and the CD's parts come from one
// table, the backgrounds found for both programs.
TEST_F(RoadTest, DefaultsFollowTheCDAndTheLog)
{
    fs::remove_all(box.cd() / "Themes");
    RoadMachine machine = RoadMachine::Find();
    EXPECT_FALSE(machine.Has(CdPart::Themes));
    EXPECT_EQ(machine.Cd(CdPart::KeynoteBackgrounds), machine.Cd(CdPart::PowerPointBackgrounds));
    EXPECT_EQ(CdParts::FolderName(CdPart::AddIn), "PPA");

    const RoadChoices install = RoadChoices::Defaults(RoadProgram::Keynote, RoadVerb::Install, machine);
    EXPECT_EQ(install.parts, (KeynoteParts{KeynotePart::Backgrounds, KeynotePart::KeynoteTemplates, KeynotePart::Fonts}));
    const RoadChoices removal = RoadChoices::Defaults(RoadProgram::Keynote, RoadVerb::Uninstall, machine);
    EXPECT_EQ(removal.parts, KeynoteParts{KeynotePart::KeynoteTemplates});

    machine.earlier.themes = true;
    EXPECT_EQ(RoadChoices::Defaults(RoadProgram::Keynote, RoadVerb::Uninstall, machine).parts,
              (KeynoteParts{KeynotePart::Themes, KeynotePart::KeynoteTemplates}));

    QString unknown;
    EXPECT_EQ(KeynoteParts::Parse("themes,Fonts", unknown), (KeynoteParts{KeynotePart::Themes, KeynotePart::Fonts}));
    EXPECT_FALSE(KeynoteParts::Parse("themes,wallpapers", unknown));
    EXPECT_EQ(unknown, "wallpapers");
}

// Over a complete installation nothing is new, so the plan needs no room:
// the web updater's folder goes into Applications/Lumora under its own
// name, and its files are compared there, not one level up.
TEST_F(RoadTest, OverACompleteInstallationThePlanNeedsNoRoom)
{
    ASSERT_EQ(Run(Plan(RoadProgram::PowerPoint, RoadVerb::Install)).result, RoadResult::Succeeded);
    ASSERT_FALSE(Sandbox::Contents(Lumora() / "LumoraWebUpdater").empty());

    const RoadPlan again = Plan(RoadProgram::PowerPoint, RoadVerb::Install);
    ASSERT_FALSE(again.Space().VolumeNeeds().empty());
    for (const VolumeNeed& need : again.Space().VolumeNeeds())
        EXPECT_EQ(need.bytes, 0u);
}

// Keynote backgrounds bound for a chosen folder are the one road that needs
// no system volume; anything else on it still does.
TEST_F(RoadTest, OnlyBackgroundsInAChosenFolderDoWithoutASystemVolume)
{
    fs::remove_all(box.volume / "Library" / "Preferences");
    const RoadMachine machine = RoadMachine::Find();
    RoadChoices choices = RoadChoices::Defaults(RoadProgram::Keynote, RoadVerb::Install, machine);
    choices.parts = KeynoteParts{KeynotePart::Backgrounds};
    choices.backgroundsFolder = FolderItem(box.home / "Pictures");

    const RoadPlan chosen = RoadPlan::Make(machine, choices);
    EXPECT_FALSE(chosen.PassCheck()) << chosen.PassCheck()->text.toStdString();
    EXPECT_EQ(chosen.BackgroundsFolder(), choices.backgroundsFolder);

    choices.parts.Set(KeynotePart::Themes, true);
    const std::optional<RoadRefusal> refusal = RoadPlan::Make(machine, choices).PassCheck();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, RoadRefusal::Kind::NoSystemVolume);
}

// The window copies the add-in on its Office location page, into a pass it
// hands the runner: a Checked run goes on with that pass and commits it
// with the rest; a pass left for another road is undone, with its phases.
TEST_F(RoadTest, APassBegunByTheWindowIsGoneOnWithOrUndone)
{
    const fs::path startUp = office / "Office" / "StartUp" / "Powerpoint";
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "gone on with" : "abandoned");
        Fresh();
        const RoadMachine machine = RoadMachine::Find();
        RoadChoices choices = RoadChoices::Defaults(RoadProgram::PowerPoint, RoadVerb::Install, machine);
        choices.addInFolder = FolderItem(startUp);
        choices.addInCopied = true;
        const RoadPlan plan = RoadPlan::Make(machine, choices);
        EXPECT_EQ(Kinds(plan).front(), RoadStepKind::PowerPointBackgrounds);

        FileError failure;
        std::unique_ptr<PassJournal> begun = PassJournal::Begin(plan.CommitFile(), failure);
        ASSERT_TRUE(begun) << failure.Text().toStdString();
        ASSERT_TRUE(ReportedCopy::EachInto(plan.Machine().Cd(CdPart::AddIn), FolderItem(startUp)).ok);

        HeardHost host;
        RoadRunner runner(host);
        const RoadOutcome outcome = goOn ? runner.Run(plan, RoadRunner::Start::Checked, std::move(begun))
                                         : runner.Abandon(std::move(begun));
        Global::Reset();
        if (goOn) {
            EXPECT_EQ(outcome.result, RoadResult::Succeeded) << outcome.failure.Text().toStdString();
            EXPECT_EQ(Sandbox::Contents(startUp), Sandbox::Contents(box.cd() / "PPA"));
            EXPECT_TRUE(fs::exists(box.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"));
        } else {
            EXPECT_EQ(outcome.result, RoadResult::Failed);
            EXPECT_TRUE(outcome.undone);
            EXPECT_TRUE(Sandbox::Contents(startUp).empty());
            EXPECT_TRUE(host.heard.contains(QStringLiteral("phase %1").arg(int(PassPhase::RolledBack))))
                << host.heard.join(',').toStdString();
        }
    }
}

} // namespace
