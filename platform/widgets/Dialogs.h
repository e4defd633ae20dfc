#pragma once
// The modal folder chooser and message box. In the program they are real Qt
// dialogs; a DialogDriver installed with SetDialogDriver answers them instead
// (tests, the unattended mode), so nothing waits for a person.
#include "FolderItem.h"
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QMessageBox;
class QPushButton;
#include <deque>
#include <memory>
#include <vector>

// What a folder chooser asks for: its title, saying what to choose, and the
// folder it opens in (nil: the dialog's own choice).
struct FolderRequest {
    QString title;
    FolderItem start;
};

FolderItem SelectFolder(const FolderRequest& request = {});   // the chosen folder, or nil on cancel
void MsgBox(const QString& text); // returns when dismissed
// A question with two answers; true for the first (yes), false for the
// second or when the box is closed. keepClear (global coordinates, empty
// for none) is what the box must leave in sight: the progress a question
// about a running pass is about.
bool Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear = {});
// The question's box as Ask shows it (not yet shown), placed clear of
// keepClear; yesButton is set to its first answer's button.
std::unique_ptr<QMessageBox> QuestionBox(const QString& text, const QString& yes, const QString& no,
                                         const QRect& keepClear, QPushButton** yesButton);
// Where a box of that size goes to leave keepClear in sight: centred across
// window, just below keepClear, or just above it when the screen has no
// room below; kept on the screen.
QPoint PlaceClearOf(const QSize& box, const QRect& keepClear, const QRect& window, const QRect& screen);

class DialogDriver {
public:
    virtual ~DialogDriver() = default;
    virtual FolderItem SelectFolder() = 0;
    // A driver that cares what was asked overrides this one.
    virtual FolderItem ChooseFolder(const FolderRequest& request)
    {
        (void)request;
        return SelectFolder();
    }
    virtual void MsgBox(const QString& text) = 0;
    // Nobody to answer: the safe answer, no.
    virtual bool Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear)
    {
        (void)text;
        (void)yes;
        (void)no;
        (void)keepClear;
        return false;
    }
};

// nullptr restores the real dialogs. The driver is not owned.
void SetDialogDriver(DialogDriver* driver);
DialogDriver* CurrentDialogDriver();

// Answers folder choosers from a queue (nil once it is empty, as a cancel
// would) and records every message box's text and every chooser's request.
class ScriptedDialogs : public DialogDriver {
public:
    std::deque<FolderItem> folderAnswers;
    std::vector<QString> messages;
    std::vector<FolderRequest> requests;
    int folderRequests = 0;
    // Answers to questions (no once it is empty) and the questions asked.
    std::deque<bool> answers;
    std::vector<QString> questions;
    std::vector<QRect> keptClear;   // each question's

    FolderItem SelectFolder() override;
    FolderItem ChooseFolder(const FolderRequest& request) override;
    void MsgBox(const QString& text) override;
    bool Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear) override;
};

// Installs a driver for the lifetime of the object and restores the previous one.
class ScopedDialogDriver {
public:
    explicit ScopedDialogDriver(DialogDriver& driver);
    ~ScopedDialogDriver();
    ScopedDialogDriver(const ScopedDialogDriver&) = delete;
    ScopedDialogDriver& operator=(const ScopedDialogDriver&) = delete;
private:
    DialogDriver* m_previous;
};
