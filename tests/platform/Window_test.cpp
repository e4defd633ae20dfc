// Windows: the default button on Return, the close box and CancelClose,
// Close destroying the window later, the content area and the menu bar.
#include "Application.h"
#include "Controls.h"
#include "MenuBar.h"
#include "Window.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// CancelClose counts each request and returns refuseClose; the destructor sets the caller's flag,
// so a test can see when deferred destruction has run.
class TestWindow : public Window {
public:
    explicit TestWindow(bool* destroyed = nullptr) : Window(300, 200), m_destroyed(destroyed) {}
    ~TestWindow() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    bool CancelClose() override
    {
        ++closeRequests;
        return refuseClose;
    }
    bool refuseClose = false;
    int closeRequests = 0;

private:
    bool* m_destroyed;
};

// refuseClose is cleared before Close so no TestWindow refuses; DoEvents then runs the deferred
// destruction.
void CloseAllWindows()
{
    for (Window* window : Window::OpenWindows()) {
        if (auto* w = dynamic_cast<TestWindow*>(window))
            w->refuseClose = false;
        window->Close();
    }
    Application::DoEvents();
}

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { CloseAllWindows(); }
};

// A window button and a page button, both default, and a plain button.
class DefaultButtonTest : public WindowTest {
protected:
    // onPage is on page 1, not the page shown at first, so until the page changes Return reaches
    // onWindow; plain is never a default button.
    void SetUp() override
    {
        window = new TestWindow;
        pages = new PagePanel(window, QStringLiteral("Pages"), 0, 0, 300, 150, 2);
        onWindow = Button(window, "onWindow", 180, 170);
        onPage = Button(pages->Page(1), "onPage", 20, 20);
        plain = Button(window, "plain", 20, 170);
        onWindow->SetDefault(true);
        onPage->SetDefault(true);
        window->Show();
    }
    PushButton* Button(Container* c, const char* name, int left, int top)
    {
        auto* b = new PushButton(c, QString::fromLatin1(name), left, top, 100, 20, QString::fromLatin1(name));
        b->Action = [this, b] { pressed.push_back(b->Name().toStdString()); };
        return b;
    }
    // Sends Return to the given widget, or to the window's widget when none is given.
    void Return(QWidget* target = nullptr)
    {
        QTest::keyClick(target ? target : window->Widget(), Qt::Key_Return);
    }
    TestWindow* window = nullptr;
    PagePanel* pages = nullptr;
    PushButton *onWindow = nullptr, *onPage = nullptr, *plain = nullptr;
    std::vector<std::string> pressed;
};

// Return and Enter both press the window's default button.
TEST_F(DefaultButtonTest, ReturnPressesTheWindowsDefaultButton)
{
    Return();
    QTest::keyClick(window->Widget(), Qt::Key_Enter);
    EXPECT_EQ(pressed, (std::vector<std::string>{"onWindow", "onWindow"}));
}

// Trace: with page 1 current, onPage is pressed; once it is disabled, and again once it is hidden,
// Return falls back to onWindow.
TEST_F(DefaultButtonTest, ADefaultButtonOnTheCurrentPageComesFirst)
{
    pages->SetValue(1);
    Return();
    onPage->SetEnabled(false);
    Return();
    onPage->SetEnabled(true);
    onPage->SetVisible(false);
    Return();
    EXPECT_EQ(pressed, (std::vector<std::string>{"onPage", "onWindow", "onWindow"}));
}

// Even with a focused plain button, Return presses the default button rather than the one that has
// focus.
TEST_F(DefaultButtonTest, ReturnOnAFocusedPlainButtonStillPressesTheDefaultOne)
{
    plain->Widget()->setFocus();
    Return(plain->Widget());
    EXPECT_EQ(pressed, (std::vector<std::string>{"onWindow"}));
}

// A disabled default button and an enabled button that is not a default both leave Return doing
// nothing.
TEST_F(DefaultButtonTest, NoDefaultButtonShownAndEnabledMeansNothingHappens)
{
    onWindow->SetEnabled(false);
    Return();
    onWindow->SetDefault(false);
    onWindow->SetEnabled(true);
    Return();
    EXPECT_TRUE(pressed.empty());
}

// QWidget::close asks CancelClose once; a refusal makes close return false and keeps the window
// shown, and an accepted close also drops it from OpenWindows.
TEST_F(WindowTest, TheCloseBoxAsksCancelCloseAndARefusalKeepsTheWindow)
{
    auto* window = new TestWindow;
    window->Show();
    window->refuseClose = true;
    EXPECT_FALSE(window->Widget()->close());
    EXPECT_EQ(window->closeRequests, 1);
    EXPECT_TRUE(window->Widget()->isVisible());

    window->refuseClose = false;
    EXPECT_TRUE(window->Widget()->close());
    EXPECT_FALSE(window->Widget()->isVisible());
    EXPECT_TRUE(Window::OpenWindows().empty());
}

// Without a close button, close is refused without asking CancelClose, so closeRequests stays 0;
// the position 40, 50 set before Show is kept.
TEST_F(WindowTest, WithoutItsCloseButtonTheWindowRefusesCloseRequests)
{
    auto* window = new TestWindow;
    window->SetLeft(40);
    window->SetTop(50);
    window->Show();

    window->SetCloseButton(false);
    EXPECT_FALSE(window->CloseButton());
    EXPECT_TRUE(window->Widget()->isVisible());
    EXPECT_FALSE(window->Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->Left(), 40);
    EXPECT_EQ(window->Top(), 50);
    EXPECT_FALSE(window->Widget()->close());
    EXPECT_EQ(window->closeRequests, 0);
    EXPECT_TRUE(window->Widget()->isVisible());

    window->SetCloseButton(true);
    EXPECT_TRUE(window->Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window->Widget()->close());
    EXPECT_EQ(window->closeRequests, 1);
}

// Counts what the window system does to a widget: hiding, showing, and the
// native window being replaced.
class MapWatch : public QObject {
public:
    // The native window is recorded at construction, so SameNative can later tell whether it has
    // been replaced.
    explicit MapWatch(QWidget* widget) : native(widget->windowHandle()), m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int hides = 0;
    int shows = 0;
    QWindow* native;
    bool SameNative() const { return m_widget->windowHandle() == native; }

protected:
    // Counts Hide and Show events and returns false, so every event still reaches the widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        hides += event->type() == QEvent::Hide;
        shows += event->type() == QEvent::Show;
        return false;
    }

private:
    QWidget* m_widget;
};

// Changing the close button must not take the window off the screen: on X11
// that leaves it blank until it is exposed again, which a running pass only
// allows after its first file.
TEST_F(WindowTest, TheCloseButtonChangesWithoutUnmappingTheWindow)
{
    // The window is exposed before the watch starts, so the native window already exists; the
    // three toggles must change both the native flags and the widget flags without a single hide,
    // show or replaced native window.
    auto* window = new TestWindow;
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Widget()));
    MapWatch watch(window->Widget());

    for (bool available : {false, true, false}) {
        window->SetCloseButton(available);
        EXPECT_EQ(bool(window->Widget()->windowHandle()->flags() & Qt::WindowCloseButtonHint), available);
        EXPECT_EQ(bool(window->Widget()->windowFlags() & Qt::WindowCloseButtonHint), available);
    }
    EXPECT_EQ(watch.hides, 0);
    EXPECT_EQ(watch.shows, 0);
    EXPECT_TRUE(watch.SameNative());
    EXPECT_TRUE(window->Widget()->isVisible());
    // The loop ended on false, so the close button is gone and close is refused.
    EXPECT_FALSE(window->Widget()->close()) << "the close button is still away";
}

// A window not shown yet takes the flags for when it is.
TEST_F(WindowTest, AHiddenWindowKeepsItsCloseButtonStateForWhenItShows)
{
    // The close button is removed before Show, and the native window created at Show has no close
    // button hint either.
    auto* window = new TestWindow;
    window->SetCloseButton(false);
    window->Show();
    EXPECT_FALSE(window->Widget()->windowHandle()->flags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->Widget()->close());
}

// Counts each Escape that reaches the window; takesEscape is the value EscapePressed returns.
class EscapeWindow : public TestWindow {
public:
    bool EscapePressed() override
    {
        ++escapes;
        return takesEscape;
    }
    int escapes = 0;
    bool takesEscape = true;
};

// Escape from a focused check box reaches the window, Shift+Escape does not; when EscapePressed
// returns false the Escape is still counted and the window stays visible.
TEST_F(WindowTest, EscapeGoesToTheWindowAlsoFromAFocusedControl)
{
    auto* window = new EscapeWindow;
    auto* check = new CheckBox(window, QStringLiteral("check"), 10, 10, 100, 20, QStringLiteral("Box"));
    window->Show();
    check->Widget()->setFocus();

    QTest::keyClick(check->Widget(), Qt::Key_Escape);
    EXPECT_EQ(window->escapes, 1);
    QTest::keyClick(window->Widget(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(window->escapes, 1) << "only a plain Escape";
    window->takesEscape = false;
    QTest::keyClick(window->Widget(), Qt::Key_Escape);
    EXPECT_EQ(window->escapes, 2);
    EXPECT_TRUE(window->Widget()->isVisible());
}

// The first Close is refused; the second hides the window and removes it from OpenWindows, but the
// destructor and the widget's deletion wait for the next DoEvents.
TEST_F(WindowTest, CloseAsksCancelCloseAndThenDestroysTheWindowLater)
{
    bool destroyed = false;
    auto* window = new TestWindow(&destroyed);
    window->Show();
    window->refuseClose = true;
    window->Close();
    EXPECT_TRUE(window->Widget()->isVisible());

    window->refuseClose = false;
    QPointer<QMainWindow> widget = window->Widget();
    window->Close();
    EXPECT_EQ(window->closeRequests, 2);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(Window::OpenWindows().empty());

    Application::DoEvents();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(widget.isNull());
}

// The handler closes its own window and runs events; the window and its button must survive until
// the handler returns, and they are destroyed at the next DoEvents.
TEST_F(WindowTest, AWindowClosedByItsOwnHandlerOutlivesTheHandler)
{
    bool destroyed = false;
    auto* window = new TestWindow(&destroyed);
    auto* button = new PushButton(window, QStringLiteral("finish"), 10, 10, 100, 20, QStringLiteral("Finish"));
    bool aliveAfterEvents = false;
    button->Action = [&] {
        window->Close();
        Application::DoEvents();   // as a long copy does
        aliveAfterEvents = !destroyed && button->Caption() == QStringLiteral("Finish");
    };
    window->Show();
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_TRUE(aliveAfterEvents);
    Application::DoEvents();
    EXPECT_TRUE(destroyed);
}

// The content area is 300 by 200 below the menu bar: a label at (0, 0) maps to (0, menuHeight).
// Equal minimum and maximum sizes and no maximize button keep the window at that size.
TEST_F(WindowTest, TheContentAreaHasTheGivenSizeBelowTheMenuBarAndIsFixed)
{
    MenuBar menu(QStringLiteral("bar"));
    auto file = std::make_unique<MenuItem>(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    file->Append(std::make_unique<QuitMenuItem>(QStringLiteral("FileQuit"), QStringLiteral("Quit"), QStringLiteral("Cmd+Q")));
    menu.Append(std::move(file));

    auto* window = new TestWindow;
    window->SetMenuBar(&menu);
    auto* label = new StaticText(window, QStringLiteral("corner"), 0, 0, 10, 10);
    window->SetTitle(QStringLiteral("Install Lumora™"));
    window->Show();

    EXPECT_EQ(window->GetMenuBar(), &menu);
    EXPECT_EQ(window->Width(), 300);
    EXPECT_EQ(window->Height(), 200);
    EXPECT_EQ(window->ContainerWidget()->size(), QSize(300, 200));
    const int menuHeight = window->Widget()->menuBar()->height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(label->Widget()->mapTo(window->Widget(), QPoint(0, 0)), QPoint(0, menuHeight));
    EXPECT_EQ(window->Widget()->minimumSize(), window->Widget()->maximumSize());
    EXPECT_FALSE(window->Widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->Title(), QStringLiteral("Install Lumora™"));

    window->Close();
    Application::DoEvents();   // the window goes before the menu model
}

// A sheet is a window-modal child of its parent's widget; closing the parent hides the sheet as
// well, and DoEvents destroys them both.
TEST_F(WindowTest, ClosingAWindowClosesTheSheetOnIt)
{
    bool parentGone = false, sheetGone = false;
    auto* parent = new TestWindow(&parentGone);
    auto* sheet = new TestWindow(&sheetGone);
    parent->Show();
    sheet->ShowModalWithin(*parent);
    EXPECT_EQ(sheet->Widget()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->Widget()->parentWidget(), parent->Widget());

    parent->Close();
    EXPECT_FALSE(sheet->Widget()->isVisible());
    EXPECT_TRUE(Window::OpenWindows().empty());
    Application::DoEvents();
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(sheetGone);
}

// Deleting the parent directly does not destroy the sheet; it is left hidden with no parent and is
// destroyed at the next DoEvents.
TEST_F(WindowTest, DestroyingAWindowDirectlyLeavesItsSheetWhole)
{
    bool sheetGone = false;
    auto* parent = new TestWindow;
    auto* sheet = new TestWindow(&sheetGone);
    parent->Show();
    sheet->ShowModalWithin(*parent);
    delete parent;
    EXPECT_FALSE(sheetGone);
    EXPECT_EQ(sheet->Widget()->parentWidget(), nullptr);
    EXPECT_FALSE(sheet->Widget()->isVisible());
    Application::DoEvents();
    EXPECT_TRUE(sheetGone);
}

} // namespace
