// The folder chooser and message box: the scripted driver tests use, and the
// real Qt dialogs answered by a timer.
#include "Dialogs.h"
#include "Sandbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the dialog the next call opens, once the call waits in it. A dialog
// that is not the active modal widget, or not of the kind expected, fails the
// test at once and is closed, so the call returns instead of waiting until
// CTest's timeout.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            return;
        }
        ADD_FAILURE() << "the dialog is not the active modal widget";
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible())
                open->reject();
        }
    });
}

TEST(DialogsTest, ScriptedDialogsAnswerInOrderThenCancel)
{
    Sandbox box;
    ScriptedDialogs script;
    script.folderAnswers = {FolderItem(box.volume), FolderItem(box.home)};
    ScopedDialogDriver scoped(script);
    EXPECT_TRUE(SelectFolder() == FolderItem(box.volume));
    EXPECT_TRUE(SelectFolder() == FolderItem(box.home));
    EXPECT_TRUE(SelectFolder().IsNil());
    EXPECT_EQ(script.folderRequests, 3);
    MsgBox("first");
    MsgBox("second");
    EXPECT_EQ(script.messages, (std::vector<QString>{"first", "second"}));
}

TEST(DialogsTest, ScopedDriversNestAndRestore)
{
    ScriptedDialogs outer, inner;
    EXPECT_EQ(CurrentDialogDriver(), nullptr);
    {
        ScopedDialogDriver a(outer);
        {
            ScopedDialogDriver b(inner);
            MsgBox("to inner");
        }
        EXPECT_EQ(CurrentDialogDriver(), &outer);
        MsgBox("to outer");
    }
    EXPECT_EQ(CurrentDialogDriver(), nullptr);
    EXPECT_EQ(inner.messages, (std::vector<QString>{"to inner"}));
    EXPECT_EQ(outer.messages, (std::vector<QString>{"to outer"}));
}

TEST(DialogsTest, TheRealMessageBoxShowsTheTextWithOneButton)
{
    QString shown;
    QString title;
    int buttons = -1;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        shown = box.text();
        title = box.windowTitle();
        buttons = int(box.buttons().size());
        box.accept();
    });
    MsgBox("Please insert the Lumora CD");
    EXPECT_EQ(shown, "Please insert the Lumora CD");
    EXPECT_EQ(title, "Lumora Installer");
    EXPECT_EQ(buttons, 1);
}

// The question's box: the installer's title, the answers' captions, the
// safe answer (no) on Return and Escape.
TEST(DialogsTest, TheRealQuestionIsTitledAndAnswersYesOnlyWhenChosen)
{
    for (const bool chooseYes : {true, false}) {
        QString title;
        QString defaultCaption;
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            defaultCaption = box.defaultButton() ? box.defaultButton()->text() : QString();
            for (QAbstractButton* button : box.buttons())
                if (button->text() == (chooseYes ? "Stop" : "Go On"))
                    button->click();
        });
        EXPECT_EQ(Ask("Stop the installation?", "Stop", "Go On"), chooseYes);
        EXPECT_EQ(title, "Lumora Installer");
        EXPECT_EQ(defaultCaption, "Go On");
    }
}

TEST(DialogsTest, TheRealFolderChooserGivesTheChosenFolderOrNil)
{
    Sandbox box;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(box.volume.string()));
        dialog.selectFile(QString::fromStdString(box.volume.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_TRUE(SelectFolder() == FolderItem(box.volume));

    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.close(); });
    EXPECT_TRUE(SelectFolder().IsNil());
}

// The chooser says what it is for and opens where it is asked to; a path
// typed into its name field and confirmed with Return is the answer.
TEST(DialogsTest, TheRealFolderChooserOpensWhereAskedAndTakesATypedPath)
{
    Sandbox box;
    std::filesystem::create_directories(box.volume / "Applications");
    std::filesystem::create_directories(box.home / "Typed");
    QString title, directory;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        directory = dialog.directory().absolutePath();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the chooser has no name field";
            dialog.reject();
            return;
        }
        name->setText(QString::fromStdString((box.home / "Typed").string()));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const FolderItem chosen = SelectFolder({QStringLiteral("Choose the Microsoft Office folder"),
                                            FolderItem(box.volume / "Applications")});
    EXPECT_EQ(title, QStringLiteral("Choose the Microsoft Office folder"));
    EXPECT_EQ(directory, QString::fromStdString((box.volume / "Applications").string()));
    EXPECT_TRUE(chosen == FolderItem(box.home / "Typed"));
}

TEST(DialogsTest, ScriptedDialogsRecordWhatEachChooserAsked)
{
    Sandbox box;
    ScriptedDialogs script;
    ScopedDialogDriver scoped(script);
    SelectFolder({QStringLiteral("Choose a folder for the templates"), FolderItem(box.volume)});
    SelectFolder();
    ASSERT_EQ(script.requests.size(), 2u);
    EXPECT_EQ(script.requests[0].title, QStringLiteral("Choose a folder for the templates"));
    EXPECT_TRUE(script.requests[0].start == FolderItem(box.volume));
    EXPECT_TRUE(script.requests[1].title.isEmpty());
    EXPECT_TRUE(script.requests[1].start.IsNil());
    EXPECT_EQ(script.folderRequests, 2);
}

// The stop question's box leaves the progress in sight: below it when the
// screen has room, else above it, across the window's middle, on screen.
TEST(DialogsTest, AQuestionBoxIsPlacedClearOfWhatItMustLeaveInSight)
{
    const QRect screen(0, 0, 1024, 768);
    const QRect window(202, 174, 620, 420);
    const QSize box(300, 120);
    struct Row {
        const char* name;
        QRect keepClear;
        QPoint at;
    };
    const Row rows[] = {
        {"room below", QRect(396, 361, 382, 54), QPoint(361, 427)},
        {"no room below", QRect(396, 700, 382, 54), QPoint(361, 568)},
        {"no room either way: on screen", QRect(0, 0, 1024, 768), QPoint(361, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = PlaceClearOf(box, row.keepClear, window, screen);
        EXPECT_EQ(at, row.at);
        EXPECT_TRUE(screen.contains(QRect(at, box)));
    }
    EXPECT_FALSE(QRect(PlaceClearOf(box, rows[0].keepClear, window, screen), box).intersects(rows[0].keepClear));
    EXPECT_FALSE(QRect(PlaceClearOf(box, rows[1].keepClear, window, screen), box).intersects(rows[1].keepClear));
}

} // namespace
