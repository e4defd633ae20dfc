// The event loop's exit status, quitting against CancelClose, and the
// report of exceptions that leave a handler.
#include "Application.h"
#include "Controls.h"
#include "Dialogs.h"
#include "FolderItem.h"
#include "MenuBar.h"
#include "Window.h"

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>

namespace {

// Shared argc and argv for every Application built here: one program name followed by the null
// entry that ends argv, kept in globals so each test hands the same values to the constructor.
int g_argc = 1;
char g_name[] = "platform_Application_test";
char* g_argv[] = {g_name, nullptr};

// A window whose CancelClose refuses while busy is set, so a quit that has to close it is refused;
// LoopTest's TearDown clears busy first so that its own Close is not refused too.
class GuardedWindow : public Window {
public:
    GuardedWindow() : Window(200, 100) {}
    bool CancelClose() override { return busy; }
    bool busy = false;
};

// Records reports instead of ending the program.
class ReportTest : public ::testing::Test {
protected:
    // With the hook set, each unhandled exception is appended to reports and the process goes on;
    // the ReportDeath test shows that without a hook the process exits with status 1.
    void SetUp() override
    {
        Application::SetUnhandledExceptionHook([this](const QString& m) { reports.push_back(m); });
    }
    // The hook is removed before the windows close so later tests start without it; DoEvents then
    // runs the deferred destruction that Close leaves pending.
    void TearDown() override
    {
        Application::SetUnhandledExceptionHook(nullptr);
        for (Window* window : Window::OpenWindows())
            window->Close();
        Application::DoEvents();
    }
    std::vector<QString> reports;
};

// One row of ThrownTest: name becomes the test's suffix, raise is the click handler, and type and
// detail are substrings the single report must contain.
struct ThrownCase {
    const char* name;
    std::function<void()> raise;
    const char* type;
    const char* detail;
};

class ThrownTest : public ReportTest, public ::testing::WithParamInterface<ThrownCase> {};

// The click runs the handler inside the control's event handling; the exception must not leave the
// click, and it must be reported exactly once with both the class and the message.
TEST_P(ThrownTest, AClickWhoseHandlerThrowsIsReportedByTypeAndMessage)
{
    auto* window = new Window(200, 100);
    auto* button = new PushButton(window, QStringLiteral("go"), 10, 10, 100, 20, QStringLiteral("Go"));
    button->Action = GetParam().raise;
    window->Show();
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QString::fromLatin1(GetParam().type))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QString::fromLatin1(GetParam().detail))) << reports[0].toStdString();
}

// The third row throws an int, which is no exception class; its report is expected to name int and
// contain "not handled" in place of a message.
INSTANTIATE_TEST_SUITE_P(Kinds, ThrownTest, ::testing::Values(
    ThrownCase{"nil_object", [] { throw NilObjectException("no folder Themes"); }, "NilObjectException", "no folder Themes"},
    ThrownCase{"standard", [] { throw std::out_of_range("index 12"); }, "std::out_of_range", "index 12"},
    ThrownCase{"not_an_exception_class", [] { throw 42; }, "int", "not handled"}),
    [](const auto& info) { return std::string(info.param.name); });

// Trace: the click sets page 1, Change sees 1 and sets 2, which raises Change again; that inner
// call sees 2 and throws. The exception leaves both Change calls and the Action, so handlerWentOn
// stays false, one report is made, and the value 2 set before the throw remains.
TEST_F(ReportTest, AnExceptionInANestedChangeStopsTheHandlerThatAssignedAndIsReportedOnce)
{
    auto* window = new Window(200, 100);
    auto* pages = new PagePanel(window, QStringLiteral("Pages"), 0, 0, 200, 60, 3);
    auto* button = new PushButton(window, QStringLiteral("next"), 10, 70, 100, 20, QStringLiteral("Continue"));
    pages->Change = [pages] {
        if (pages->Value() == 2)
            throw NilObjectException("nothing on page 2");
        pages->SetValue(2);
    };
    bool handlerWentOn = false;
    button->Action = [&] {
        pages->SetValue(1);
        handlerWentOn = true;
    };
    window->Show();
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_FALSE(handlerWentOn);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("nothing on page 2")));
    EXPECT_EQ(pages->Value(), 2);
}

// No handler is running here, so the exception from Change is reported as soon as it leaves, and
// SetValue still returns normally to its caller.
TEST_F(ReportTest, AnEventRaisedOutsideEveryHandlerIsReportedAtOnce)
{
    auto* window = new Window(200, 100);
    auto* pages = new PagePanel(window, QStringLiteral("Pages"), 0, 0, 200, 60, 2);
    pages->Change = [] { throw std::runtime_error("page change failed"); };
    pages->SetValue(1);   // does not throw
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("page change failed")));
}

// A throwing CancelClose is reported and counts as a refusal, so the close fails and the window
// stays open.
TEST_F(ReportTest, ACancelCloseThatThrowsIsReportedAndKeepsTheWindow)
{
    struct Throwing : Window {
        Throwing() : Window(100, 50) {}
        bool armed = true;
        bool CancelClose() override
        {
            if (armed)
                throw std::runtime_error("cannot decide");
            return false;
        }
    };
    auto* window = new Throwing;
    window->Show();
    EXPECT_FALSE(window->Widget()->close());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("cannot decide")));
    // Disarmed so that TearDown's Close, which asks CancelClose again, gets false and can close
    // the window.
    window->armed = false;
}

// Shows each message box's text on stderr, where the death test reads it.
class EchoDialogs : public ScriptedDialogs {
public:
    // Prints the message box text to stderr, where EXPECT_EXIT matches it against its regular
    // expression.
    void MsgBox(const QString& text) override
    {
        std::fprintf(stderr, "message box: %s\n", text.toLocal8Bit().constData());
    }
};

// Nothing is hooked here, so the report goes to the message box and the child process must exit
// with status 1.
TEST(ReportDeath, WithoutAHookTheMessageIsShownAndTheProcessEndsWithANonZeroStatus)
{
    // The threadsafe style runs the statement in a newly started copy of the test binary instead
    // of a fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EchoDialogs dialogs;
            ScopedDialogDriver driver(dialogs);
            RunHandler([] { throw NilObjectException("the CD is gone"); });
        },
        ::testing::ExitedWithCode(1), "message box: An exception of class NilObjectException.*the CD is gone");
}

// Each test builds its own Application; TearDown clears busy on any GuardedWindow so that no
// window refuses to close before the next test.
class LoopTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Application::SetUnhandledExceptionHook(nullptr);
        for (Window* window : Window::OpenWindows()) {
            if (auto* guarded = dynamic_cast<GuardedWindow*>(window))
                guarded->busy = false;
            window->Close();
        }
        Application::DoEvents();
    }
};

// The handler throws while the loop runs: the report reaches both stderr and the scripted dialogs,
// and Run returns 1 even though Quit(0) is called afterwards.
TEST_F(LoopTest, AnUnhandledExceptionInTheLoopEndsItWithStatusOne)
{
    ScriptedDialogs dialogs;
    ScopedDialogDriver driver(dialogs);
    Application app(g_argc, g_argv);
    auto* window = new Window(200, 100);
    window->Show();
    QTimer::singleShot(0, [] {
        RunHandler([] { throw std::runtime_error("copy failed"); });
        Application::Quit(0);   // too late: the status stays 1
    });
    testing::internal::CaptureStderr();
    const int status = app.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("copy failed"), std::string::npos) << err;
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("std::runtime_error")));
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("copy failed")));
}

// A new Application is built for each code; Run must return that code and every window must be
// closed. The final DoEvents lets the closed window be destroyed before the next Application is
// built.
TEST_F(LoopTest, QuitEndsTheLoopWithItsStatusAndClosesTheWindows)
{
    for (int code : {0, 3}) {
        Application app(g_argc, g_argv);
        auto* window = new Window(200, 100);
        window->Show();
        QTimer::singleShot(0, [code] { RunHandler([code] { Application::Quit(code); }); });
        EXPECT_EQ(app.Run(), code);
        EXPECT_TRUE(Window::OpenWindows().empty());
        EXPECT_FALSE(window->Widget()->isVisible());
        Application::DoEvents();
    }
}

// Quit(5) is refused because the busy window will not close, so the loop keeps running; the second
// timer clears busy and quits with 0, and Run returns 0, not the 5 of the refused quit.
TEST_F(LoopTest, AWindowThatRefusesToCloseRefusesTheQuit)
{
    Application app(g_argc, g_argv);
    auto* window = new GuardedWindow;
    window->busy = true;
    window->Show();
    bool loopWentOn = false;
    QTimer::singleShot(0, [&] {
        RunHandler([] { Application::Quit(5); });
        EXPECT_EQ(Window::OpenWindows().size(), 1u);
        QTimer::singleShot(0, [&] {
            loopWentOn = true;
            window->busy = false;
            RunHandler([] { Application::Quit(0); });
        });
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(loopWentOn);
}

// The QAction named FileQuit is found inside the document window's widget, so the application's
// menu bar is built into that window; the timer triggers it only once Run has started.
TEST_F(LoopTest, AQuitMenuItemQuitsWithStatusZero)
{
    Application app(g_argc, g_argv);
    MenuBar menu(QStringLiteral("bar"));
    auto file = std::make_unique<MenuItem>(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    file->Append(std::make_unique<QuitMenuItem>(QStringLiteral("FileQuit"), QStringLiteral("Quit"), QStringLiteral("Cmd+Q")));
    menu.Append(std::move(file));
    app.SetMenuBar(&menu);
    auto* window = new Window(200, 100);   // a document window shows the application's menu bar
    window->Show();
    QAction* quit = window->Widget()->findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_NE(quit, nullptr);
    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(Window::OpenWindows().empty());
    Application::DoEvents();
}

// With auto quit on, closing the only window ends Run with status 0.
TEST_F(LoopTest, ClosingTheLastWindowEndsTheLoopWhenAutoQuitIsOn)
{
    Application app(g_argc, g_argv);
    app.SetAutoQuit(true);
    EXPECT_TRUE(app.AutoQuit());
    auto* window = new Window(200, 100);
    window->Show();
    QTimer::singleShot(0, window->Widget(), [window] { window->Widget()->close(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(Window::OpenWindows().empty());
}

// A Quit called before Run is kept, so Run returns its status 4 without waiting.
TEST_F(LoopTest, AQuitBeforeTheLoopRunsEndsItAtOnce)
{
    Application app(g_argc, g_argv);
    EXPECT_EQ(Application::Instance(), &app);
    Application::Quit(4);
    EXPECT_EQ(app.Run(), 4);
}

// No Application exists in this test, and a zero-delay timer must still fire during DoEvents.
TEST(DoEvents, HandlesPendingEventsWithoutAnApplicationObject)
{
    ASSERT_EQ(Application::Instance(), nullptr);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Application::DoEvents(-1);
    EXPECT_TRUE(fired);
}

// Passing 0, 0 to OverrideSize clears the override; an index with no screen behind it throws
// NilObjectException.
TEST(ScreenSize, AnOverrideStandsForTheMainScreenUntilCleared)
{
    // A size no real screen has, so the override cannot pass for the screen.
    const Screen real(0);
    ASSERT_GT(real.Width(), 0);
    const int width = real.Width() + 123, height = real.Height() + 45;
    Screen::OverrideSize(width, height);
    EXPECT_EQ(Screen(0).Width(), width);
    EXPECT_EQ(Screen(0).Height(), height);
    Screen::OverrideSize(0, 0);
    EXPECT_EQ(Screen(0).Width(), real.Width());
    EXPECT_EQ(Screen(0).Height(), real.Height());
    EXPECT_THROW(Screen(7), NilObjectException);
}

} // namespace
