#pragma once
// Drives the real wizard window in-process, the one fixture of the wizard's
// tests: fresh Global state, a sandbox machine (its volume named "MacHD" in
// colon paths) with a small CD, a 1024 x 768 main screen, scripted folder
// choosers (a nil answer is a cancel) and message boxes read back from them,
// and clicks on the window's real controls. The window opens at the first
// Wizard(), so a test can lay out the disk it reads when it opens; each test
// gets a fresh one, closed and destroyed at the end.
#include "Application.h"
#include "Dialogs.h"
#include "FileErrorCheck.h"
#include "FileFaults.h"
#include "Global.h"
#include "Sandbox.h"
#include "WizardPages.h"
#include "mainWindow.h"
#include "messageWindow.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// The add-in folder of the small CD, as it must arrive in the start-up folder.
inline const std::string kAddInTree =
    "Lumora Toolbar Resources/\n"
    "Lumora Toolbar Resources/icons.dat\n"
    "Lumora Toolbar.ppa\n";

// Where the tests lay out Microsoft Office, and its colon path.
inline const char* const kOfficeName = "Microsoft Office 2004";
inline const QString kOfficePath = QStringLiteral("MacHD:Applications:Microsoft Office 2004:");

class WizardFixture : public ::testing::Test {
public:
    Sandbox sb;
    ScriptedDialogs dialogs;
    std::unique_ptr<ScopedDialogDriver> driver;
    std::vector<QString> unhandled;   // exceptions that left a handler

    void SetUp() override
    {
        Global::Reset();
        sb.MakeCD();
        // A system volume has its Library and Library/Preferences folders.
        fs::create_directories(sb.volume / "Library" / "Preferences");
        driver = std::make_unique<ScopedDialogDriver>(dialogs);
        Application::SetUnhandledExceptionHook([this](const QString& m) { unhandled.push_back(m); });
        Screen::OverrideSize(1024, 768);
    }

    void TearDown() override
    {
        for (const QString& m : unhandled)
            ADD_FAILURE() << "unhandled exception: " << m.toStdString();
        CloseEverything();
        EXPECT_FALSE(mainWindow::IsOpen()) << "the wizard window was not deleted";
        Screen::OverrideSize(0, 0);
        Application::SetUnhandledExceptionHook({});
        driver.reset();
        Global::Reset();
    }

    // ---- the window -----------------------------------------------------

    static mainWindow& Wizard() { return mainWindow::instance(); }
    static wizard::Page Page() { return wizard::Page(Wizard().Pages->Value()); }

    // Lets the window's deferred deletion happen.
    static void Flush()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    static void CloseEverything()
    {
        if (messageWindow::IsOpen())
            messageWindow::instance().Close();
        if (mainWindow::IsOpen()) {
            Wizard().passRunning = false;
            Wizard().Close();
        }
        Flush();
    }

    // Puts the page in front the way the panel shows it, without running the
    // page's entry actions (they belong to other tests).
    static void ShowPageOnly(wizard::Page page)
    {
        auto change = std::exchange(Wizard().Pages->Change, nullptr);
        Wizard().Pages->SetValue(page);
        Wizard().Pages->Change = std::move(change);
    }

    // A real mouse click on a control the user can reach: one that is not on
    // screen or is disabled fails the test instead of being clicked in vain.
    // Near the left edge for check boxes and radio buttons (their box), in
    // the middle for push buttons.
    static void Click(Control* control)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsShown()) << control->Name().toStdString() << " is not on screen";
        ASSERT_TRUE(control->Enabled()) << control->Name().toStdString() << " is disabled";
        QWidget* widget = control->Widget();
        QPoint at = widget->rect().center();
        if (dynamic_cast<CheckBox*>(control) || dynamic_cast<RadioButton*>(control))
            at = QPoint(7, widget->height() / 2);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    }
    static void Continue() { Click(Wizard().continueButton); }
    // File > Quit in the window's menu bar.
    static QAction* QuitAction(mainWindow& w)
    {
        for (QAction* action : w.Widget()->findChildren<QAction*>())
            if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Quit"))
                return action;
        return nullptr;
    }
    static void Back() { Click(Wizard().backButton); }

    // Presses Continue to start a pass and runs act at the chance-th time
    // the pass lets events through (a click or key arriving mid-copy).
    // Returns whether act ran: false when the pass gave too few chances.
    static bool ContinueActingDuringThePass(int chance, const std::function<void(mainWindow&)>& act)
    {
        int chances = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (mainWindow::IsOpen() && Wizard().passRunning && ++chances == chance)
                act(Wizard());
        });
        timer.start();
        Continue();
        timer.stop();
        return chances >= chance;
    }

    // ---- the roads --------------------------------------------------------

    static void ToProgramChoice() { Wizard(); Continue(); }
    static void ToKeynoteOptions() { ToProgramChoice(); Click(Wizard().rbdKeyNote); Continue(); }
    static void ToDestination() { ToKeynoteOptions(); Continue(); }
    static void ToPowerPointIntro() { ToProgramChoice(); Click(Wizard().rbdLumora); Continue(); }
    static void ToOfficeLocation() { ToPowerPointIntro(); Continue(); }
    // As the Office location chooser leaves things once it has copied the
    // add-in into PowerPoint's start-up folder and selected page 8.
    void ToPowerPointLocations()
    {
        ToOfficeLocation();
        Global::ppaFolder = FolderItem(MakeOffice({"Office/StartUp/Powerpoint"}) / "Office/StartUp/Powerpoint");
        Wizard().MSOfficePath = true;
        Wizard().Pages->SetValue(wizard::PowerPointLocations);
    }
    // The Office location page as the wizard enters it, with the CD's add-in
    // folder known whatever the media discovery found.
    void EnterOfficeLocationPage()
    {
        Wizard().Pages->SetValue(wizard::OfficeLocation);
        Global::cdPPA = FolderItem(sb.cd() / "PPA");
    }

    // A whole Keynote installation with the default choices, ended with Finish.
    void InstallForKeynote()
    {
        ToDestination();
        Continue();
        ASSERT_EQ(Wizard().mainHeading->Text(), QStringLiteral("Installation Successful"));
        Continue();
        Flush();
        ASSERT_FALSE(mainWindow::IsOpen());
    }

    // On the options page of a new run, the hidden uninstall choice operated
    // as its handlers would be, with the parts to remove.
    static void ChooseUninstall(bool themes, bool backgrounds)
    {
        ToKeynoteOptions();
        mainWindow& w = Wizard();
        ASSERT_TRUE(w.rbUninstall->Enabled());
        EXPECT_FALSE(w.rbUninstall->IsShown());
        w.rbUninstall->SetValue(true);
        w.rbUninstall_Action();
        if (!themes) {
            w.chkUnistTheme->SetValue(false);
            w.chkUnistTheme_Action();
        }
        if (!backgrounds) {
            w.chkUnistBg->SetValue(false);
            w.chkUnistBg_Action();
        }
    }

    // The next run of the program starts with nothing remembered.
    static void NewRun()
    {
        CloseEverything();
        Global::Reset();
    }

    // ---- the disk ---------------------------------------------------------

    fs::path ThemesDir() const { return sb.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"; }
    fs::path LumoraApp() const { return sb.volume / "Applications" / "Lumora"; }
    fs::path LogFile() const { return sb.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"; }
    fs::path PrefFile() const { return sb.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"; }

    void WriteLog(const std::string& text) const { Sandbox::WriteFile(LogFile(), text); }

    fs::path Office() const { return sb.volume / "Applications" / kOfficeName; }
    // Creates folders below the Office folder ("Office/StartUp/Powerpoint").
    fs::path MakeOffice(std::initializer_list<const char*> layout) const
    {
        fs::create_directories(Office());
        for (const char* sub : layout)
            fs::create_directories(Office() / sub);
        return Office();
    }

    // The next folder choosers' answers, in order.
    void Answer(std::initializer_list<FolderItem> folders)
    {
        for (const FolderItem& f : folders)
            dialogs.folderAnswers.push_back(f);
    }
    // The message boxes shown so far.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const QString& m : dialogs.messages)
            texts.push_back(m.toStdString());
        return texts;
    }

    // Same files and folders with the same bytes.
    static ::testing::AssertionResult SameTree(const fs::path& expected, const fs::path& actual)
    {
        if (!fs::is_directory(actual))
            return ::testing::AssertionFailure() << actual << " is not a folder";
        if (Sandbox::Tree(expected) != Sandbox::Tree(actual))
            return ::testing::AssertionFailure() << "expected\n" << Sandbox::Tree(expected) << "found\n" << Sandbox::Tree(actual);
        for (const auto& entry : fs::recursive_directory_iterator(expected)) {
            if (entry.is_directory())
                continue;
            const fs::path other = actual / fs::relative(entry.path(), expected);
            if (Sandbox::ReadFile(entry.path()) != Sandbox::ReadFile(other))
                return ::testing::AssertionFailure() << other << " differs from " << entry.path();
        }
        return ::testing::AssertionSuccess();
    }

    static bool Empty(const fs::path& dir) { return !fs::exists(dir) || fs::is_empty(dir); }
    // Whether any item of the add-in (or of a stand-in for it) lies below dir.
    static bool HoldsAddIn(const fs::path& dir)
    {
        const std::string tree = Sandbox::Tree(dir);
        return tree.find("Lumora Toolbar") != std::string::npos || tree.find("PPA") != std::string::npos;
    }
};

// A table of cases on the wizard, one test per row.
template <typename Row>
class WizardCases : public WizardFixture, public ::testing::WithParamInterface<Row> {};

// Names each row's test after the row's name field (INSTANTIATE_TEST_SUITE_P).
inline constexpr auto RowName = [](const auto& info) { return std::string(info.param.name); };

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const FolderItem& f, std::ostream* os)
{
    if (f.IsNil())
        *os << "nil";
    else
        *os << f.NativePath();
}

// The colour of a current step's marker.
inline const QColor kCurrentStep(0x07, 0x91, 0x00);
