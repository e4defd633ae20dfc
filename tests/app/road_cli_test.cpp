// The command line as an administrator uses it, run as the built program on
// a sandbox machine: what an unattended run loads, the plan printed instead
// of run, the check of an installation against its receipts, JSON lines,
// the choice of parts and places, a volume busy with another installation,
// and the help.
#include "ProgramRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <fcntl.h>
#include <sys/file.h>

namespace fs = std::filesystem;

namespace {

class RoadCli : public ::testing::Test, protected Machine {
protected:
    fs::path Themes() const { return sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"; }

    // The paths a run record lists under a label ("copied:"), below the
    // volume's content folders.
    static QSet<QString> Listed(const QString& record, const QString& label)
    {
        QSet<QString> paths;
        for (const QString& line : record.split('\n'))
            if (line.startsWith(label + ' '))
                paths.insert(line.mid(label.size() + 1));
        return paths;
    }
    // The paths a dry run lists with a word ("new", "replace"), the same way.
    static QSet<QString> Planned(const QString& out, const QString& word)
    {
        QSet<QString> paths;
        const QRegularExpression line(QStringLiteral("^  %1 +(.*)$").arg(QRegularExpression::escape(word)));
        for (const QString& text : out.split('\n'))
            if (const auto match = line.match(text); match.hasMatch())
                paths.insert(match.captured(1));
        return paths;
    }
    QString ReadText(const fs::path& file) const { return QString::fromStdString(Sandbox::ReadFile(file)); }
};

// No road loads the window's libraries, a platform plugin or the font
// configuration: the list of what each run mapped into its memory, taken as
// it ends, holds none of them.
TEST_F(RoadCli, NoRoadLoadsAPlatformPluginWidgetsOrFonts)
{
    sandbox.MakeCD();
    const QString office = Path(MakeOffice());
    const QString preload = qEnvironmentVariable("LUMORA_BUILD_BIN") + QStringLiteral("/lumora_loaded_libraries.so");
    const QStringList roads[] = {
        {"--unattended", "keynote"},
        {"--unattended", "powerpoint", "--office", office},
        {"--unattended", "uninstall"},
        {"--unattended", "verify"},
        {"--unattended", "keynote", "--dry-run"},
        {"--unattended", "keynote", "--json"},
        {"--help"},
    };
    for (const QStringList& arguments : roads) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const fs::path maps = sandbox.root / "maps.txt";
        fs::remove(maps);
        const Outcome run = RunInstaller(arguments, [&](QProcessEnvironment& env) {
            env.insert("LD_PRELOAD", preload);
            env.insert("LUMORA_MAPS_LOG", Path(maps));
        });
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        const QString mapped = ReadText(maps);
        ASSERT_TRUE(mapped.contains("libQt6Core")) << "the preloaded lister did not run (a sanitizer build?)";
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "/platforms/", "libfontconfig", "libxcb"})
            EXPECT_FALSE(mapped.contains(library)) << library << " was loaded";
    }
}

// A dry run writes nothing at all (no lock, no record, no run record: the
// machine byte for byte as it was) and lists exactly the files the real run
// then copies; run again after the installation, it lists them unchanged,
// and for the uninstall it lists what goes and what stays.
TEST_F(RoadCli, DryRunWritesNothingAndListsWhatTheRunDoes)
{
    sandbox.MakeCD();
    const std::string before = Sandbox::Listing(sandbox.root);
    const Outcome plan = RunInstaller({"--unattended", "keynote", "--dry-run"});
    EXPECT_EQ(plan.status, 0) << plan.err.toStdString();
    EXPECT_EQ(Sandbox::Listing(sandbox.root), before);
    EXPECT_TRUE(plan.out.contains(QRegularExpression("to write on .*, .* free"))) << plan.out.toStdString();

    const fs::path logFile = sandbox.root / "run.log";
    ASSERT_EQ(RunInstaller({"--unattended", "keynote", "--log", Path(logFile)}).status, 0);
    const QString record = ReadText(logFile);
    QSet<QString> contentCopied;
    for (const QString& path : Listed(record, "copied:"))
        if (!path.contains("/home/") && !path.contains("Lumora Installer"))
            contentCopied.insert(path);
    EXPECT_EQ(Planned(plan.out, "new"), contentCopied);
    EXPECT_FALSE(contentCopied.isEmpty());
    EXPECT_EQ(Planned(plan.out, "make folder").contains(Path(Lumora() / "Backgrounds")), true);

    const Outcome again = RunInstaller({"--unattended", "keynote", "--dry-run"});
    EXPECT_EQ(Planned(again.out, "unchanged"), contentCopied);
    EXPECT_TRUE(Planned(again.out, "new").isEmpty()) << again.out.toStdString();

    Sandbox::WriteFile(Themes() / "Lumora Blue.kth", "edited by the user");
    const std::string installed = Sandbox::Listing(sandbox.root);
    const Outcome removal = RunInstaller({"--unattended", "uninstall", "--dry-run"});
    EXPECT_EQ(removal.status, 0) << removal.err.toStdString();
    EXPECT_EQ(Sandbox::Listing(sandbox.root), installed);
    EXPECT_TRUE(Planned(removal.out, "delete").contains(Path(Themes() / "Lumora Green.kth"))) << removal.out.toStdString();
    EXPECT_TRUE(removal.out.contains("keep        " + Path(Themes() / "Lumora Blue.kth") + " (")) << removal.out.toStdString();
}

// A refused plan exits as the real run would start: its status and reason.
TEST_F(RoadCli, DryRunOfARefusedRunGivesTheRefusal)
{
    const std::string before = Sandbox::Listing(sandbox.root);
    const Outcome run = RunInstaller({"--unattended", "keynote", "--dry-run"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("lumora-installer: Select items to Install.")) << run.err.toStdString();
    EXPECT_EQ(Sandbox::Listing(sandbox.root), before);
}

// verify: intact after an installation; after one file changed and one
// removed, status 1 naming both, having written nothing; --contents also
// sees a file of the recorded size and time whose bytes differ.
TEST_F(RoadCli, VerifyComparesTheInstallationWithItsReceipts)
{
    sandbox.MakeCD();
    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    Outcome run = RunInstaller({"--unattended", "verify"});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("intact")) << run.out.toStdString();

    const fs::path changed = Lumora() / "KeynoteTemplates" / "Lumora Report.key";
    const fs::path removed = Lumora() / "Backgrounds" / "Dusk.jpg";
    Sandbox::WriteFile(changed, "a longer file of the user's");
    fs::remove(removed);
    const std::string before = Sandbox::Listing(sandbox.root);
    run = RunInstaller({"--unattended", "verify"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("changed: " + Path(changed))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("missing: " + Path(removed))) << run.out.toStdString();
    EXPECT_EQ(Sandbox::Listing(sandbox.root), before);

    // The same size and time, other bytes: only --contents sees it.
    Sandbox::WriteFile(changed, "key report");
    fs::last_write_time(changed, fs::last_write_time(sandbox.cd() / "KeynoteTemplates" / "Lumora Report.key"));
    Sandbox::WriteFile(removed, "jpg dusk");
    fs::last_write_time(removed, fs::last_write_time(sandbox.cd() / "Backgrounds" / "Dusk.jpg"));
    const fs::path template_ = Lumora() / "KeynoteTemplates" / "Lumora Pitch.key";
    const auto time = fs::last_write_time(template_);
    Sandbox::WriteFile(template_, "key PITCH");
    fs::last_write_time(template_, time);
    EXPECT_EQ(RunInstaller({"--unattended", "verify"}).status, 0);
    run = RunInstaller({"--unattended", "verify", "--contents"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("changed: " + Path(template_) + " (its bytes differ from the CD's)")) << run.out.toStdString();

    // A whole folder gone: each file recorded in it is missing.
    const fs::path extras = sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora" / "Extras";
    ASSERT_TRUE(fs::exists(extras / "Lumora Grey.kth"));
    fs::remove_all(extras);
    run = RunInstaller({"--unattended", "verify"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("missing: " + Path(extras / "Lumora Grey.kth") + " (not there)")) << run.out.toStdString();
}

// --json: every line is one JSON object; a failed run's outcome carries its
// failure (the action, the number and the path) and the human lines go to
// stderr.
TEST_F(RoadCli, JsonLinesParseAndCarryTheFailure)
{
    sandbox.MakeCD();
    Outcome run = RunInstaller({"--unattended", "keynote", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList events;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        ASSERT_TRUE(document.isObject()) << line.toStdString();
        events << document.object().value("event").toString();
    }
    EXPECT_EQ(events.first(), "run");
    EXPECT_EQ(events.last(), "outcome");
    EXPECT_TRUE(events.contains("step") && events.contains("file") && events.contains("phase"));
    EXPECT_TRUE(run.err.contains("Installation Successful")) << run.err.toStdString();

    Machine failing;
    failing.sandbox.MakeCD();
    Sandbox::WriteFile(failing.Lumora(), "the user's");
    run = failing.RunInstaller({"--unattended", "keynote", "--json"});
    EXPECT_EQ(run.status, 1);
    const QJsonObject outcome = QJsonDocument::fromJson(run.out.split('\n', Qt::SkipEmptyParts).last().toUtf8()).object();
    EXPECT_EQ(outcome.value("event").toString(), "outcome");
    EXPECT_EQ(outcome.value("result").toString(), "failed");
    EXPECT_EQ(outcome.value("exit_status").toInt(), 1);
    const QJsonObject failure = outcome.value("failure").toObject();
    EXPECT_EQ(failure.value("action").toString(), "create_folder");
    EXPECT_EQ(failure.value("errno").toInt(), EEXIST);
    EXPECT_EQ(failure.value("path").toString(), Path(failing.Lumora()));
}

// --parts chooses the Keynote content as its options page does; the
// PowerPoint road's Browse places are options of their own. Each used where
// the window offers no such choice, or with an unknown part, is a usage
// error.
TEST_F(RoadCli, PartsAndPlacesAreChosenOnTheCommandLine)
{
    sandbox.MakeCD();
    Outcome run = RunInstaller({"--unattended", "keynote", "--parts", "themes,fonts"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Sandbox::Tree(Themes()), Sandbox::Tree(sandbox.cd() / "Themes"));
    EXPECT_EQ(Sandbox::Tree(Lumora()), "LumoraFonts/\nLumoraFonts/Lumora Sans.ttf\nLumoraFonts/Lumora Serif.ttf\n");

    const fs::path backgrounds = sandbox.root / "My Backgrounds";
    const fs::path templates = sandbox.root / "My Templates";
    fs::create_directories(backgrounds);
    fs::create_directories(templates);
    run = RunInstaller({"--unattended", "powerpoint", "--office", Path(MakeOffice()), "--backgrounds", Path(backgrounds),
                        "--templates", Path(templates)});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Sandbox::Tree(backgrounds), Sandbox::Tree(sandbox.cd() / "Backgrounds"));
    EXPECT_EQ(Sandbox::Tree(templates), Sandbox::Tree(sandbox.cd() / "Templates"));
    EXPECT_FALSE(fs::exists(Lumora() / "Templates"));

    struct Case {
        const char* name;
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {"an unknown part", {"--unattended", "keynote", "--parts", "themes,wallpapers"}, "unknown part \"wallpapers\""},
        {"--parts on PowerPoint", {"--unattended", "powerpoint", "--office", Path(MakeOffice()), "--parts", "themes"},
         "--parts is only used with --unattended keynote"},
        {"--parts without a list", {"--unattended", "keynote", "--parts"}, "--parts needs a list"},
        {"--backgrounds on Keynote", {"--unattended", "keynote", "--backgrounds", Path(backgrounds)},
         "--backgrounds is only used with --unattended powerpoint"},
        {"--contents without verify", {"--unattended", "keynote", "--contents"}, "--contents is only used with"},
        {"--dry-run without a road", {"--dry-run"}, "--dry-run is only used with --unattended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome refused = RunInstaller(c.arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.err.contains(c.reason)) << refused.err.toStdString();
    }
}

// Another installation holds the volume (its lock on the volume's Library
// folder, held here by the test): the run says so in one line and waits,
// then goes on once it is free; with --no-wait it ends at once with its own
// status, having done nothing.
TEST_F(RoadCli, ABusyVolumeIsWaitedForOrLeftWithNoWait)
{
    sandbox.MakeCD();
    const int library = ::open((sandbox.volume / "Library").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(library, 0);
    ASSERT_EQ(::flock(library, LOCK_EX | LOCK_NB), 0);

    const std::string before = Sandbox::Listing(sandbox.root);
    const Outcome busy = RunInstaller({"--unattended", "keynote", "--no-wait"});
    EXPECT_EQ(busy.status, 4);
    EXPECT_EQ(busy.err, "lumora-installer: Another Lumora installation is running on this volume. Nothing was done.\n");
    EXPECT_EQ(Sandbox::Listing(sandbox.root), before);

    QProcess waiting;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_VOLUME", Path(sandbox.volume));
    env.insert("HOME", Path(sandbox.home));
    env.insert("LUMORA_MEDIA", Path(sandbox.media));
    env.insert("LC_ALL", "C.UTF-8");
    waiting.setProcessEnvironment(env);
    waiting.setReadChannel(QProcess::StandardError);
    waiting.start(qEnvironmentVariable("LUMORA_BUILD_BIN") + "/lumora-installer", {"--unattended", "keynote"});
    QByteArray err;
    while (!err.contains('\n') && waiting.waitForReadyRead(60000))
        err += waiting.readAllStandardError();
    EXPECT_EQ(err, "lumora-installer: Another Lumora installation is running on this volume. Waiting for it to end…\n");
    EXPECT_EQ(Sandbox::Listing(sandbox.root), before);

    ::close(library);   // the other installation ends
    ASSERT_TRUE(waiting.waitForFinished(120000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    EXPECT_EQ(Sandbox::Tree(Themes()), Sandbox::Tree(sandbox.cd() / "Themes"));
}

// --help lists every option and every exit status within 80 columns;
// --version gives the version.
TEST_F(RoadCli, HelpListsEveryOptionAndStatusIn80Columns)
{
    const Outcome help = RunInstaller({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const QString& line : help.out.split('\n'))
        EXPECT_LT(line.size(), 80) << line.toStdString();
    for (const char* option : {"--unattended keynote", "--unattended powerpoint", "--unattended uninstall",
                               "--unattended verify", "--parts LIST", "--office DIR", "--backgrounds DIR",
                               "--templates DIR", "--contents", "--dry-run", "--json", "--no-wait", "--log FILE",
                               "--volume DIR", "--home DIR", "--media DIR", "--version", "--help"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  ", "\n  4  "})
        EXPECT_TRUE(help.out.contains(status)) << status;

    const Outcome version = RunInstaller({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("lumora-installer ")) << version.out.toStdString();
}

// Under a locale that is not UTF-8 the terminal gets plain ASCII.
TEST_F(RoadCli, PlainAsciiWhenTheLocaleIsNotUtf8)
{
    sandbox.MakeCD();
    const Outcome run = RunInstaller({"--unattended", "keynote"}, [](QProcessEnvironment& env) { env.insert("LC_ALL", "C"); });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    for (const QChar c : run.out + run.err)
        ASSERT_LT(c.unicode(), 0x80) << (run.out + run.err).toStdString();
    EXPECT_TRUE(run.out.contains("Finishing: writing to disk...")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("KeyNote(R) Themes")) << run.out.toStdString();
}

} // namespace

namespace {

// A run that succeeds ends with one summary line: what it did, how many
// files, how many bytes, how long, where. A second installation finds the
// content in place and says so.
TEST_F(RoadCli, ASuccessfulRunEndsWithOneSummaryLine)
{
    sandbox.MakeCD();
    const QRegularExpression installed(QStringLiteral("^Installed for Keynote: (\\d+) files copied, (\\d+) unchanged, "
                                                      "\\d+ MB, in [0-9.]+ s on %1$")
                                           .arg(QRegularExpression::escape(Path(sandbox.volume))));
    const auto lastLine = [](const Outcome& run) { return run.out.trimmed().section('\n', -1); };

    Outcome run = RunInstaller({"--unattended", "keynote"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QRegularExpressionMatch match = installed.match(lastLine(run));
    ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 10);   // the CD's ten files, and the installer's own
    EXPECT_EQ(match.captured(2).toInt(), 0);

    run = RunInstaller({"--unattended", "keynote"});
    match = installed.match(lastLine(run));
    ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
    EXPECT_EQ(match.captured(2).toInt(), 10);

    run = RunInstaller({"--unattended", "uninstall"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(lastLine(run).startsWith("Removed ")) << run.out.toStdString();
    EXPECT_TRUE(lastLine(run).contains(" from " + Path(sandbox.volume) + " in ")) << run.out.toStdString();
}

} // namespace
