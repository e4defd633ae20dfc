// The shared menu bar: its exact menus and items, and File > Quit ending
// the program, or not while the wizard is busy.
#include "App.h"
#include "Dialogs.h"
#include "MenuBar1.h"
#include "Sandbox.h"
#include "Window.h"
#include "mainWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Arguments handed to every App built in these tests; argv ends in a null pointer as main's does,
// and the arrays live at namespace scope so they outlast each App.
int g_argc = 1;
char g_name[] = "app_MenuBar1_test";
char* g_argv[] = {g_name, nullptr};

// One expected menu entry: the menu it sits in, its own name, its caption ("&" before the mnemonic
// letter, "-" for a separator), the shortcut text MenuItem reports, and the QKeySequence the Qt
// action must carry; separators and Clear have an empty string and an empty sequence.
struct Row {
    const char* menu;
    const char* name;
    const char* text;
    const char* shortcut;
    QKeySequence keys;
};

// Rows in on-screen order, File's one item first and then Edit's eight; Qt::CTRL is the Command
// key on macOS, matching the "Cmd" text.
const std::vector<Row>& Table()
{
    static const std::vector<Row> rows = {
        {"FileMenu", "FileQuit", "Quit", "Cmd+Q", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"EditMenu", "EditUndo", "&Undo", "Cmd+Z", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditMenu", "UntitledMenu1", "-", "", {}},
        {"EditMenu", "EditCut", "Cu&t", "Cmd+X", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditMenu", "EditCopy", "&Copy", "Cmd+C", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditMenu", "EditPaste", "&Paste", "Cmd+V", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditMenu", "EditClear", "Clear", "", {}},
        {"EditMenu", "UntitledMenu0", "-", "", {}},
        {"EditMenu", "EditSelectAll", "Select &All", "Cmd+A", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    return rows;
}

TEST(MenuBar1, HasExactlyTheMenusAndItemsInOrder)
{
    MenuBar1& bar = MenuBar1::instance();
    EXPECT_EQ(&bar, &MenuBar1::instance());
    // An assert, so Item(1) is never read when fewer menus exist.
    ASSERT_EQ(bar.Count(), 2);
    EXPECT_EQ(bar.Item(0).Name(), QStringLiteral("FileMenu"));
    EXPECT_EQ(bar.Item(0).Text(), QStringLiteral("&File"));
    EXPECT_EQ(bar.Item(1).Name(), QStringLiteral("EditMenu"));
    EXPECT_EQ(bar.Item(1).Text(), QStringLiteral("&Edit"));
    // The loop reads only as many items as there are rows, so this sum is what catches a menu
    // holding extra items.
    EXPECT_EQ(bar.Item(0).Count() + bar.Item(1).Count(), int(Table().size()));

    // Each menu keeps its own running index: the File row moves fileIndex to 1, and the eight Edit
    // rows read Edit's items 0 through 7.
    int fileIndex = 0, editIndex = 0;
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        MenuItem* menu = bar.Child(QString::fromLatin1(row.menu));
        ASSERT_NE(menu, nullptr);
        // The menu is chosen by identity with Item(0); any other menu advances editIndex.
        int& index = menu == &bar.Item(0) ? fileIndex : editIndex;
        const MenuItem& item = menu->Item(index++);
        EXPECT_EQ(item.Name(), QString::fromLatin1(row.name));
        EXPECT_EQ(item.Text(), QString::fromLatin1(row.text));
        EXPECT_EQ(item.KeyboardShortcut(), QString::fromLatin1(row.shortcut));
        EXPECT_TRUE(item.AutoEnable());
        EXPECT_TRUE(menu->AutoEnable());
        // Only the FileQuit row expects IsQuitItem to be true.
        EXPECT_EQ(item.IsQuitItem(), QString::fromLatin1(row.name) == QStringLiteral("FileQuit"));
    }
}

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // passRunning is cleared before closing, since a quit during a pass raises a question
        // instead of ending, as a later test shows.
        if (mainWindow::IsOpen())
            mainWindow::instance().passRunning = false;
        for (Window* window : Window::OpenWindows())
            window->Close();
        // Lets the closes be processed before the next test; Screen::OverrideSize(0, 0) follows
        // the centring test's 1024 by 768, as the wizard fixture does in its tear-down.
        Application::DoEvents();
        Screen::OverrideSize(0, 0);
    }
    // A fresh Sandbox per test points the program's volume, home and media variables at temporary
    // folders.
    Sandbox sandbox;
};

TEST_F(ShellTest, TheWizardWindowShowsTheMenuBarAsQtMenus)
{
    App app(g_argc, g_argv);
    app.SetMenuBar(&MenuBar1::instance());
    mainWindow& wizard = mainWindow::instance();
    QList<QAction*> menus = wizard.Widget()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Edit"));
    // File's actions come first and Edit's are appended, so the flat list lines up with Table()
    // index by index.
    QList<QAction*> items = menus[0]->menu()->actions();
    items.append(menus[1]->menu()->actions());
    ASSERT_EQ(items.size(), qsizetype(Table().size()));
    for (size_t i = 0; i < Table().size(); ++i) {
        const Row& row = Table()[i];
        SCOPED_TRACE(row.name);
        QAction* item = items[qsizetype(i)];
        EXPECT_EQ(item->isSeparator(), QString::fromLatin1(row.text) == QStringLiteral("-"));
        if (!item->isSeparator()) {
            EXPECT_EQ(item->text(), QString::fromLatin1(row.text));
        }
        // Separators and Clear expect an empty QKeySequence.
        EXPECT_EQ(item->shortcut(), row.keys);
        EXPECT_TRUE(item->isEnabled());
    }
}

// The two ways to ask for Quit: the menu item and its shortcut, pressed once
// the program runs.
struct QuitRequest {
    const char* name;
    // Each variant uses only one of its two arguments.
    void (*press)(mainWindow& wizard, QAction* quit);
};
// Lets gtest print the variant's name in failure messages instead of raw bytes.
void PrintTo(const QuitRequest& r, std::ostream* os) { *os << r.name; }

class QuitRequested : public ShellTest, public ::testing::WithParamInterface<QuitRequest> {};

TEST_P(QuitRequested, EndsTheProgramWithStatusZero)
{
    App app(g_argc, g_argv);
    app.SetMenuBar(&MenuBar1::instance());
    mainWindow& wizard = mainWindow::instance();
    QAction* quit = wizard.Widget()->findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_NE(quit, nullptr);
    // The window must be active for the key click to reach the shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.Widget()));
    const auto press = GetParam().press;
    // A zero timer fires only after app.Run() has entered its event loop, so the request arrives
    // while the program runs.
    QTimer::singleShot(0, wizard.Widget(), [&wizard, quit, press] { press(wizard, quit); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(Window::OpenWindows().empty());
}

// The last argument names the cases after the name field, giving FileQuit and Shortcut.
INSTANTIATE_TEST_SUITE_P(Ways, QuitRequested, ::testing::Values(
    QuitRequest{"FileQuit", [](mainWindow&, QAction* quit) { quit->trigger(); }},
    QuitRequest{"Shortcut", [](mainWindow& wizard, QAction*) {
        QTest::keyClick(wizard.Widget(), Qt::Key_Q, Qt::ControlModifier);
    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, FileQuitIsRefusedWhileTheWizardRunsAPass)
{
    App app(g_argc, g_argv);
    app.SetMenuBar(&MenuBar1::instance());
    mainWindow& wizard = mainWindow::instance();
    wizard.passRunning = true;
    // The quit asks whether to stop the pass; the answer is to go on.
    ScriptedDialogs dialogs;
    // answering lives to the end of the test, so the question from the first trigger is recorded
    // in dialogs.questions.
    ScopedDialogDriver answering(dialogs);
    QAction* quit = wizard.Widget()->findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_NE(quit, nullptr);
    bool stillOpen = false;
    // The first trigger happens mid-pass and must leave the window visible; clearing passRunning
    // lets the second trigger end Run, and exactly one question means the second asked none.
    QTimer::singleShot(0, quit, [&, quit] {
        quit->trigger();
        stillOpen = wizard.Widget()->isVisible();
        wizard.passRunning = false;
        quit->trigger();
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialogs.questions.size(), 1u);
}

TEST_F(ShellTest, TheWizardOpensCentredOnTheMainScreen)
{
    // Set before instance() so the window opens on a 1024 by 768 screen: (1024 - 620) / 2 = 202
    // and (768 - 420) / 2 = 174.
    Screen::OverrideSize(1024, 768);
    mainWindow& wizard = mainWindow::instance();
    EXPECT_EQ(wizard.Left(), 202);
    EXPECT_EQ(wizard.Top(), 174);
    EXPECT_EQ(wizard.Width(), 620);
    EXPECT_EQ(wizard.Height(), 420);
    EXPECT_TRUE(wizard.Widget()->isVisible());
}

TEST_F(ShellTest, OpenSetsAutoQuitSoClosingTheWizardEndsTheProgram)
{
    App app(g_argc, g_argv);
    // AutoQuit starts false, so the check after Run shows Open turned it back on; no menu bar is
    // set here.
    app.SetAutoQuit(false);
    EXPECT_EQ(App::instance(), &app);
    mainWindow& wizard = mainWindow::instance();
    QTimer::singleShot(0, wizard.Widget(), [&wizard] { wizard.Widget()->close(); });
    EXPECT_EQ(app.Run(), 0);   // Run raises Open first
    EXPECT_TRUE(app.AutoQuit());
    EXPECT_TRUE(Window::OpenWindows().empty());
}

} // namespace
