// The unattended mode, run as the built program in a process of its own on a
// sandbox machine: what it prints, its exit status and what it leaves on disk.
#include "FileError.h"
#include "ProgramRun.h"
#include "SmallVolume.h"

#include <QRegularExpression>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

class UnattendedRun : public ::testing::Test, protected Machine {};

TEST_F(UnattendedRun, KeynoteInstallsEverythingTheCDOffersIntoTheDefaultPlaces)
{
    sandbox.MakeCD();
    const Outcome run = RunInstaller({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(InOrder(run.out, {"  [x] Install Themes\n",
                                  "  [x] Install Backgrounds\n",
                                  "  [x] Install Templates\n",
                                  "  [x] Install Fonts\n",
                                  "Installation in Progress\n",
                                  "  Installing Lumora Themes  File 3 of 3 · step 1 of 4 · 1 of 1 KB\n",
                                  "  Installing Brenwick Backgrounds...  File 3 of 3 · step 2 of 4 · 1 of 1 KB\n",
                                  "  Installing Keynote Templates  File 2 of 2 · step 3 of 4 · 1 of 1 KB\n",
                                  "  Installing Lumora Fonts  File 2 of 2 · step 4 of 4 · 1 of 1 KB\n",
                                  "  Finishing: writing to disk…\n",
                                  "Installation Successful\n",
                                  "Lumora KeyNote® Themes will be present next time you open Keynote.\n"
                                  "Lumora Backgrounds are installed to " + Path(Lumora() / "Backgrounds") + "\n"}));
    EXPECT_FALSE(run.out.contains("Click ")) << "no window instructions on the terminal";
    EXPECT_FALSE(run.out.contains('\r')) << "plain lines when the output is not a terminal";
    EXPECT_FALSE(run.err.contains("lumora-installer:")) << run.err.toStdString();

    const fs::path themes = sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora";
    EXPECT_EQ(Sandbox::Tree(themes), Sandbox::Tree(sandbox.cd() / "Themes"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "Backgrounds"), Sandbox::Tree(sandbox.cd() / "Backgrounds"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "KeynoteTemplates"), Sandbox::Tree(sandbox.cd() / "KeynoteTemplates"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "LumoraFonts"), Sandbox::Tree(sandbox.cd() / "LumoraFonts"));
    const std::string log = Sandbox::ReadFile(sandbox.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log");
    EXPECT_NE(log.find("Themes=yes"), std::string::npos) << log;
    EXPECT_NE(log.find("Backgrounds=yes"), std::string::npos) << log;
}

TEST_F(UnattendedRun, PowerPointCopiesTheAddInIntoTheOfficeFolderAndInstallsTheRest)
{
    sandbox.MakeCD();
    const fs::path office = MakeOffice();
    const Outcome run = RunInstaller({"--unattended", "powerpoint", "--office", Path(office)});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(InOrder(run.out, {"Installation in Progress\n",
                                  "  Finishing: writing to disk…\n",
                                  "Installation completed sucessfully\n",
                                  "Lumora Toolbar will be available the next time you open PowerPoint®\n"}));
    EXPECT_FALSE(run.err.contains("lumora-installer:")) << run.err.toStdString();
    // One finished line per copying step, backgrounds, templates and fonts;
    // the web updater's copy moves no bar and makes none.
    QStringList finished;
    for (const QString& line : run.out.split('\n')) {
        if (!line.startsWith("  Installing"))
            continue;
        if (!finished.isEmpty() && finished.back().section(" · ", 1, 1) == line.section(" · ", 1, 1))
            finished.back() = line;   // the step's later line
        else
            finished << line;
    }
    EXPECT_EQ(finished, QStringList({"  Installing Lumora Backgrounds  File 3 of 3 · step 1 of 3 · 1 of 1 KB",
                                     "  Installing Lumora Templates  File 2 of 2 · step 2 of 3 · 1 of 1 KB",
                                     "  Installing Lumora Fonts  File 2 of 2 · step 3 of 3 · 1 of 1 KB"}));

    EXPECT_EQ(Sandbox::Tree(office / "Office" / "StartUp" / "Powerpoint"), Sandbox::Tree(sandbox.cd() / "PPA"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "Backgrounds"), Sandbox::Tree(sandbox.cd() / "Backgrounds"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "Templates"), Sandbox::Tree(sandbox.cd() / "Templates"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "LumoraFonts"), Sandbox::Tree(sandbox.cd() / "LumoraFonts"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "LumoraWebUpdater"), Sandbox::Tree(sandbox.cd() / "LumoraWebUpdater"));
    EXPECT_TRUE(fs::exists(sandbox.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"));
}

TEST_F(UnattendedRun, OnATerminalEachStepIsOneLineRedrawnInPlace)
{
    sandbox.MakeCD();
    const Outcome run = RunInstallerOnTerminal({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_TRUE(InOrder(run.out, {"Installation in Progress\r\n",
                                  "\r  Installing Brenwick Backgrounds...  File 3 of 3 · step 2 of 4 · 1 of 1 KB\x1b[K\r\n",
                                  "Installation Successful\r\n"}));
}

// A CD without themes: the Keynote options page clears and greys out
// "Install Themes", so the default choices install the rest, as a person
// pressing Continue would, and the output says the themes were not offered.
TEST_F(UnattendedRun, ACDWithoutThemesInstallsTheRestAndSaysSo)
{
    sandbox.MakeCD();
    fs::remove_all(sandbox.cd() / "Themes");
    const Outcome run = RunInstaller({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(InOrder(run.out, {"  [ ] Install Themes (not offered)\n",
                                  "  [x] Install Backgrounds\n",
                                  "Installation Successful\n"}));
    EXPECT_FALSE(fs::exists(sandbox.volume / "Library" / "Application Support" / "Keynote"));
    EXPECT_EQ(Sandbox::Tree(Lumora() / "Backgrounds"), Sandbox::Tree(sandbox.cd() / "Backgrounds"));
    const std::string log = Sandbox::ReadFile(sandbox.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log");
    EXPECT_NE(log.find("Themes=no"), std::string::npos) << log;
}

// A run the wizard ends in error, or that would wait for a person (a message
// sheet, a message box, another folder chooser), prints the texts on stderr
// and ends with status 1 at once.
TEST_F(UnattendedRun, RunsThatStopEndWithStatus1AndTheirTextsOnStderr)
{
    struct Case {
        const char* name;
        std::function<QStringList(Machine&)> setUp;   // gives the arguments
        QStringList errors;
        bool mountsVolume = false;   // needs root
        std::function<FileError(Machine&)> failure = {};   // on stderr before the errors, when given
    };
    const auto keynote = [](Machine&) { return QStringList{"--unattended", "keynote"}; };
    const Case cases[] = {
        {"the volume has no Library: no system volume",
         [&](Machine& t) { fs::remove_all(t.sandbox.volume / "Library"); return keynote(t); },
         // The lock's warning first: no lock can be taken there either.
         {"lumora-installer: Cannot lock the volume's folder “",
          "/MacHD/Library/” for this installation: No such file or directory\n",
          "lumora-installer: Cannot find OS Volume. Select alternate location.\n"}},
        {"the CD has neither themes nor backgrounds (message sheet)",
         [&](Machine& t) {
             fs::remove_all(t.sandbox.cd() / "Themes");
             fs::remove_all(t.sandbox.cd() / "Backgrounds");
             return keynote(t);
         },
         {"lumora-installer: Select items to Install.\n"}},
        {"the volume is full: the reason comes before the error lines",
         [&](Machine& t) {
             // Room for the bytes, so the check before the pass lets it
             // start, but for a few items only: the disk fills on the way.
             t.mounts.push_back(std::make_unique<SmallVolume>(t.sandbox.volume, "8m,nr_inodes=10"));
             fs::create_directories(t.sandbox.volume / "Library" / "Preferences");
             return keynote(t);
         },
         {"lumora-installer: Cannot ", ": No space left on device\n",
          "lumora-installer: Error occured during Installation\n"},
         true},
        {"the volume refuses writes: the first refusal (the installation's record) and its reason come before the error lines",
         [&](Machine& t) {
             t.mounts.push_back(std::make_unique<SmallVolume>(t.sandbox.volume, "8m"));
             fs::create_directories(t.sandbox.volume / "Library" / "Preferences");
             fs::create_directories(t.sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora" / "Extras");
             t.mounts.back()->MakeReadOnly();
             return keynote(t);
         },
         {"lumora-installer: Error occured during Installation\n"},
         true,
         [](Machine& t) {
             return FileError(FileAction::CreateFolder, EROFS, t.sandbox.volume / "Library" / "Application Support" / "Lumora Installer");
         }},
        {"PowerPoint: the CD has no backgrounds",
         [](Machine& t) {
             fs::remove_all(t.sandbox.cd() / "Backgrounds");
             return QStringList{"--unattended", "powerpoint", "--office", Path(t.MakeOffice())};
         },
         {"lumora-installer: Error occured during Installation\n"}},
        {"PowerPoint: no Office folder inside --office (message box)",
         [](Machine& t) {
             fs::create_directories(t.sandbox.root / "Documents");
             return QStringList{"--unattended", "powerpoint", "--office", Path(t.sandbox.root / "Documents")};
         },
         {"lumora-installer: Select Microsoft Office folder\n"}},
        {"PowerPoint: no StartUp folder (a second folder chooser)",
         [](Machine& t) {
             fs::create_directories(t.sandbox.root / "Office X" / "Office");
             return QStringList{"--unattended", "powerpoint", "--office", Path(t.sandbox.root / "Office X")};
         },
         {"lumora-installer: the installer asks for another folder after "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine t;   // a machine of its own for each case
        t.sandbox.MakeCD();
        const QStringList arguments = c.setUp(t);
        if (c.mountsVolume && !t.mounts.back()->Mounted()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << t.mounts.back()->Why() << '\n';
            continue;
        }
        const Outcome run = t.RunInstaller(arguments);
        EXPECT_EQ(run.status, 1);
        const QString failure = c.failure ? "lumora-installer: " + c.failure(t).Text() + "\n" : QString();
        EXPECT_TRUE(InOrder(run.err, QStringList{failure} + c.errors)) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains("Installation Successful")) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains("Lumora Toolbar will be available")) << run.out.toStdString();
        EXPECT_FALSE(fs::exists(t.sandbox.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"));
    }
}

// A file of the user's where the installation's folder goes
// (Applications:Lumora) ends the run in error on either road: stderr names
// the folder and says a file is in its place, and the run record's outcome
// gives that same failure. The file stays as it was.
TEST_F(UnattendedRun, AFileWhereTheLumoraFolderGoesIsNamedOnStderrAndInTheRecord)
{
    for (const bool powerPoint : {false, true}) {
        SCOPED_TRACE(powerPoint ? "PowerPoint" : "Keynote");
        Machine t;
        t.sandbox.MakeCD();
        const fs::path lumora = t.sandbox.volume / "Applications" / "Lumora";
        Sandbox::WriteFile(lumora, "the user's");
        const fs::path logFile = t.sandbox.root / "run.log";
        QStringList arguments{"--unattended", "keynote"};
        if (powerPoint)
            arguments = {"--unattended", "powerpoint", "--office", Path(t.MakeOffice())};

        const Outcome run = t.RunInstaller(arguments << "--log" << Path(logFile));

        const FileError failure = FileError::Own(FileAction::CreateFolder, FileProblem::FileInPlace, lumora, PathForm::Colon);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("lumora-installer: " + failure.Text() + "\n")) << run.err.toStdString();
        const QString record = QString::fromStdString(Sandbox::ReadFile(logFile));
        EXPECT_TRUE(record.contains("\"Error occured during Installation\"; first failure: " + failure.Text() + "\n"))
            << record.toStdString();
        EXPECT_EQ(Sandbox::ReadFile(lumora), "the user's");
    }
}

// A volume too small for the content stops the run before anything is
// written, with the message a person would see on the sheet.
TEST_F(UnattendedRun, AVolumeTooSmallEndsWithStatus1BeforeAnyWrite)
{
    SmallVolume small(sandbox.volume, "4m");
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    fs::create_directories(sandbox.volume / "Library" / "Preferences");
    sandbox.MakeCD();
    ASSERT_TRUE(small.LeaveFree(256 * 1024));
    const std::string before = Sandbox::Tree(sandbox.volume);

    const Outcome run = RunInstaller({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 1);
    const QRegularExpression message(QStringLiteral(
        "^lumora-installer: Not enough space on MacHD: the chosen content needs \\d+ MB and 0 MB is free\\.$"));
    EXPECT_TRUE(message.match(run.err.trimmed()).hasMatch()) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("Installation in Progress")) << run.out.toStdString();
    EXPECT_EQ(Sandbox::Tree(sandbox.volume), before);
}

// A run refused before its pass writes nothing at all: not the volume's lock
// or the installer's folder, not the home's Library. The whole machine
// (volume, home, CD, Office folder) is listed before and after, every item
// with its type, size, mode, time and a hash of its bytes.
TEST_F(UnattendedRun, ARefusedRunLeavesTheMachineByteForByte)
{
    struct Case {
        const char* name;
        std::function<QStringList(Machine&)> setUp;   // gives the arguments; empty: cannot here
        QString error;
    };
    const Case cases[] = {
        {"no CD, Keynote", [](Machine&) { return QStringList{"--unattended", "keynote"}; }, "Select items to Install."},
        {"no CD, PowerPoint",
         [](Machine& m) { return QStringList{"--unattended", "powerpoint", "--office", Path(m.MakeOffice())}; },
         "Enter a Valid path"},
        {"not enough space (needs root)",
         [](Machine& m) {
             auto small = std::make_unique<SmallVolume>(m.sandbox.volume, "4m");
             if (!small->Mounted())
                 return QStringList();
             fs::create_directories(m.sandbox.volume / "Library" / "Preferences");
             m.sandbox.MakeCD();
             if (!small->LeaveFree(256 * 1024))
                 return QStringList();
             m.mounts.push_back(std::move(small));
             return QStringList{"--unattended", "keynote"};
         },
         "Not enough space on MacHD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const QStringList arguments = c.setUp(m);
        if (arguments.isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": a small volume cannot be mounted here\n";
            continue;
        }
        const std::string before = Sandbox::Listing(m.sandbox.root);
        const Outcome run = m.RunInstaller(arguments);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("Installation in Progress")) << run.out.toStdString();
        EXPECT_EQ(Sandbox::Listing(m.sandbox.root), before);
    }
}

// Neither a refused Office folder nor one without its start-up folder may
// receive the add-in, and nothing is installed.
TEST_F(UnattendedRun, AnOfficeFolderThatIsNotAcceptedGetsNothing)
{
    sandbox.MakeCD();
    const fs::path office = sandbox.root / "Microsoft Office X";
    fs::create_directories(office / "Office");
    const Outcome run = RunInstaller({"--unattended", "powerpoint", "--office", Path(office)});

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("the installer asks for another folder after")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("Installation in Progress")) << run.out.toStdString();
    EXPECT_EQ(Sandbox::Tree(office), "Office/\n");
    EXPECT_FALSE(fs::exists(Lumora()));
}

TEST_F(UnattendedRun, UsageErrorsGiveStatus2AndOneLineWithoutInstalling)
{
    sandbox.MakeCD();
    const fs::path office = MakeOffice();
    const fs::path file = sandbox.root / "Office.txt";
    Sandbox::WriteFile(file, "not a folder");
    struct Case {
        const char* name;
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {"unknown option", {"--unattended", "keynote", "--silent"}, "unknown option --silent"},
        {"unknown program", {"--unattended", "word"}, "unknown program \"word\""},
        {"no program", {"--unattended"}, "--unattended needs a program"},
        {"--office missing", {"--unattended", "powerpoint"}, "needs --office"},
        {"--office not a folder", {"--unattended", "powerpoint", "--office", Path(file)}, "is not a folder"},
        {"--office missing folder", {"--unattended", "powerpoint", "--office", Path(sandbox.root / "Nowhere")}, "is not a folder"},
        {"--office for Keynote", {"--unattended", "keynote", "--office", Path(office)}, "--office is only used with"},
        {"--volume missing folder", {"--unattended", "keynote", "--volume", Path(sandbox.root / "Nowhere")},
         "--volume " + Path(sandbox.root / "Nowhere") + " is not a folder (No such file or directory)"},
        {"--home a file", {"--unattended", "keynote", "--home", Path(file)},
         "--home " + Path(file) + " is not a folder (Not a directory)"},
        {"--media without a folder", {"--unattended", "keynote", "--media"}, "--media needs a folder"},
        {"--media= empty", {"--unattended", "keynote", "--media="}, "--media needs a folder"},
        {"window mode, --volume missing folder", {"--volume", "Nowhere"}, "--volume Nowhere is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunInstaller(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith("lumora-installer: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_EQ(Sandbox::Tree(sandbox.volume), "Library/\nLibrary/Preferences/\n");
}

// --volume, --home and --media stand for the three variables and win over
// them; relative folders are taken from the working folder.
TEST_F(UnattendedRun, TargetOptionsChooseTheVolumeHomeAndCD)
{
    // A second machine the options point at, with the only CD; the
    // environment keeps pointing at the first, which must stay untouched.
    const fs::path root = sandbox.root / "target";
    fs::create_directories(root / "MacHD" / "Library" / "Preferences");
    fs::create_directories(root / "home");
    sandbox.MakeCD();
    fs::rename(sandbox.media, root / "media");
    fs::create_directories(sandbox.media);
    const QStringList options = {"--volume", Path(root / "MacHD"), "--home", Path(root / "home"),
                                 "--media", Path(root / "media")};
    const auto unset = [](QProcessEnvironment& env) {
        env.remove("LUMORA_VOLUME");
        env.remove("LUMORA_MEDIA");
    };
    // Links to a folder inside the volume and the home: "link/.." is, for
    // the system, the volume or the home itself; by text it would be
    // the folder holding the link, the sandbox's own root.
    fs::create_directories(root / "MacHD" / "Users");
    fs::create_directories(root / "home" / "Desktop");
    fs::create_directory_symlink(root / "MacHD" / "Users", sandbox.root / "users-link");
    fs::create_directory_symlink(root / "home" / "Desktop", sandbox.root / "desktop-link");
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void(QProcessEnvironment&)> adjust;
    };
    const Case cases[] = {
        {"options over the environment", QStringList{"--unattended", "keynote"} + options, {}},
        {"options alone", QStringList{"--unattended", "keynote"} + options, unset},
        {"relative folders, = form",
         {"--unattended=keynote", "--volume=target/MacHD", "--home=target/home/", "--media", "target/media"}, unset},
        {"through a link and ..",
         {"--unattended", "keynote", "--volume", "users-link/..", "--home", Path(sandbox.root / "desktop-link" / ".."),
          "--media", Path(root / "media")},
         unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunInstaller(c.arguments, c.adjust);

        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        const fs::path themes = root / "MacHD" / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora";
        EXPECT_EQ(Sandbox::Tree(themes), Sandbox::Tree(root / "media" / "Lumora" / "Themes"));
        EXPECT_EQ(Sandbox::Tree(root / "MacHD" / "Applications" / "Lumora" / "Backgrounds"),
                  Sandbox::Tree(root / "media" / "Lumora" / "Backgrounds"));
        // The volume's name in the log's paths is the --volume folder's own.
        const std::string log = Sandbox::ReadFile(root / "home" / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log");
        EXPECT_NE(log.find("bgpath=MacHD:Applications:Lumora:Backgrounds:"), std::string::npos) << log;
        EXPECT_EQ(Sandbox::Tree(sandbox.volume), "Library/\nLibrary/Preferences/\n") << "the environment's volume is left alone";
        EXPECT_EQ(Sandbox::Tree(sandbox.home), "");
        EXPECT_FALSE(fs::exists(sandbox.root / "Library")) << "nothing where the text alone leads";
        fs::remove_all(root / "MacHD" / "Applications");
        fs::remove_all(root / "MacHD" / "Library" / "Application Support");
        fs::remove_all(root / "home" / "Library");
    }
}

// A folder whose name is not valid in the locale's encoding (a Latin-1
// "é") is a folder like any other: the option passes its bytes on as the
// environment variable would, instead of a replacement character that names
// nothing. The shell puts the byte into the argument, which QProcess cannot.
TEST_F(UnattendedRun, ATargetOptionKeepsTheBytesOfItsFolder)
{
    const fs::path volume = sandbox.root / "Mac\xe9HD";
    fs::create_directories(volume / "Library" / "Preferences");
    sandbox.MakeCD();
    const QString script = QStringLiteral(
        "exec \"$LUMORA_BUILD_BIN/lumora-installer\" --unattended keynote --volume \"$(printf 'Mac\\351HD')\"");
    const Outcome run = RunProgram("/bin/sh", {"-c", script}, [](QProcessEnvironment& env) {
        env.remove("LUMORA_VOLUME");
    });

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Sandbox::Tree(volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"),
              Sandbox::Tree(sandbox.media / "Lumora" / "Themes"));
    EXPECT_EQ(Sandbox::Tree(sandbox.volume), "Library/\nLibrary/Preferences/\n");
}

// The window needs a display: without one the program says so in one line
// and ends with status 3, which scripts take as the cue to run unattended,
// instead of the platform's abort and its advice to reinstall.
TEST_F(UnattendedRun, TheWindowWithoutADisplayEndsWithStatus3AndOneLine)
{
    struct Case {
        const char* name;
        const char* display;   // nullptr: unset
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {"no DISPLAY", nullptr, {}, "no display is set"},
        {"a display that cannot be opened", ":4242", {}, "the display cannot be opened (could not connect to display :4242)"},
        {"with target options", ":4242", {"--volume", Path(sandbox.volume)}, "could not connect to display :4242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunInstaller(c.arguments, [&](QProcessEnvironment& env) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            if (c.display)
                env.insert("DISPLAY", c.display);
        });
        EXPECT_EQ(run.status, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("lumora-installer: cannot open the window: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("--unattended keynote")) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_EQ(Sandbox::Tree(sandbox.volume), "Library/\nLibrary/Preferences/\n");
}

TEST_F(UnattendedRun, HelpNamesTheModesAndTheEnvironmentWithoutADisplay)
{
    const Outcome run = RunInstaller({"--help"});

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(InOrder(run.out, {"--unattended keynote", "--unattended powerpoint", "--office DIR",
                                  "--volume DIR", "--home DIR", "--media DIR",
                                  "LUMORA_VOLUME", "HOME", "LUMORA_MEDIA"}))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

} // namespace
