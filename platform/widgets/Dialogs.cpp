/*
 * Sends folder choosers, message boxes and yes/no questions either to the installed DialogDriver
 * or to real Qt dialogs. Each public function checks installedDriver first. That pointer is one
 * global, is not owned here, and is set through SetDialogDriver or a ScopedDialogDriver. Without a
 * widget application the real paths still return: a chooser gives nil, a message goes to stderr
 * and a question answers no. ScriptedDialogs answers from queues and records what was asked.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <cstdio>

namespace {

// nullptr means the real Qt dialogs answer.
DialogDriver* installedDriver = nullptr;

// The title of the installer's own boxes (the program's file name would be
// Qt's choice otherwise).
const QString kBoxTitle = QStringLiteral("Lumora Installer");

// Real dialogs need a widget application; without one there is no person to ask.
bool canShowDialogs()
{
    // A plain QCoreApplication or QGuiApplication fails this cast, so non-widget programs take the
    // fallbacks.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

FolderItem chooseFolder(const FolderRequest& request)
{
    if (!canShowDialogs())
        return FolderItem();
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
#ifndef Q_OS_MACOS
    // Qt's own dialog lets a whole path be typed and confirmed with Return.
    options |= QFileDialog::DontUseNativeDialog;
#endif
    // A nil start becomes an empty string, which leaves the opening folder to the dialog.
    const QString start = request.start.IsNil() ? QString() : QString::fromStdString(request.start.NativePath().string());
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), request.title,
                                                             start, options);
    // Cancel gives an empty string, which becomes a nil FolderItem.
    if (chosen.isEmpty())
        return FolderItem();
    return FolderItem(std::filesystem::path(chosen.toStdString()));
}

void showMessage(const QString& text)
{
    if (!canShowDialogs()) {
        // The text is kept on stderr in the local 8-bit encoding rather than dropped.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(kBoxTitle);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool askQuestion(const QString& text, const QString& yes, const QString& no, const QRect& keepClear)
{
    if (!canShowDialogs())
        return false;
    QPushButton* yesButton = nullptr;
    const std::unique_ptr<QMessageBox> box = QuestionBox(text, yes, no, keepClear, &yesButton);
    box->exec();
    // Escape and closing the box both resolve to the no button, so anything but a click on yes is
    // false.
    return box->clickedButton() == yesButton;
}

} // namespace

bool Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear)
{
    return installedDriver ? installedDriver->Ask(text, yes, no, keepClear) : askQuestion(text, yes, no, keepClear);
}

std::unique_ptr<QMessageBox> QuestionBox(const QString& text, const QString& yes, const QString& no,
                                         const QRect& keepClear, QPushButton** yesButton)
{
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(kBoxTitle);
    box->setText(text);
    *yesButton = box->addButton(yes, QMessageBox::DestructiveRole);
    QPushButton* noButton = box->addButton(no, QMessageBox::RejectRole);
    // No is both the default and the escape button, so Return or Escape gives the cautious answer.
    box->setDefaultButton(noButton);
    box->setEscapeButton(noButton);
    // Without a window manager the box would sit where Qt centres it, over
    // the page's middle; it is placed here, and a window manager may still
    // move it.
    if (QWidget* parent = box->parentWidget(); parent && !keepClear.isEmpty()) {
        // The box is laid out first so that frameGeometry reports its real size.
        box->adjustSize();
        const QScreen* screen = parent->screen();
        box->move(PlaceClearOf(box->frameGeometry().size(), keepClear, parent->frameGeometry(),
                               screen ? screen->availableGeometry() : QRect()));
    }
    return box;
}

QPoint PlaceClearOf(const QSize& box, const QRect& keepClear, const QRect& window, const QRect& screen)
{
    constexpr int kGap = 12;
    // For example, take a window centred at x 500 and a 200×100 box, which gives left 400. If
    // keepClear spans y 250..299, top is 312. On a screen ending at y 399, 412 > 400, so top
    // becomes 250 − 12 − 100 = 138.
    const int left = window.center().x() - box.width() / 2;
    int top = keepClear.bottom() + 1 + kGap;
    if (!screen.isEmpty() && top + box.height() > screen.bottom() + 1)
        top = keepClear.top() - kGap - box.height();
    QPoint at(left, top);
    if (!screen.isEmpty()) {
        // The std::max keeps clamp's upper bound at or above its lower bound, so a box wider than
        // the screen is pinned to its left edge.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - box.width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - box.height())));
    }
    return at;
}

FolderItem SelectFolder(const FolderRequest& request)
{
    return installedDriver ? installedDriver->ChooseFolder(request) : chooseFolder(request);
}

void MsgBox(const QString& text)
{
    if (installedDriver)
        installedDriver->MsgBox(text);
    else
        showMessage(text);
}

void SetDialogDriver(DialogDriver* driver)
{
    installedDriver = driver;
}

DialogDriver* CurrentDialogDriver()
{
    return installedDriver;
}

FolderItem ScriptedDialogs::SelectFolder()
{
    // Counts every chooser call, including calls that arrive through ChooseFolder.
    ++folderRequests;
    if (folderAnswers.empty())
        return FolderItem();
    FolderItem answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

FolderItem ScriptedDialogs::ChooseFolder(const FolderRequest& request)
{
    // Records the request, then delegates, so each call is counted once.
    requests.push_back(request);
    return SelectFolder();
}

void ScriptedDialogs::MsgBox(const QString& text)
{
    messages.push_back(text);
}

bool ScriptedDialogs::Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear)
{
    (void)yes;
    (void)no;
    questions.push_back(text);
    keptClear.push_back(keepClear);
    // An empty queue answers no, like a closed box.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// The previous driver is captured before this one is installed, so nested scopes must end in
// reverse order to restore correctly.
ScopedDialogDriver::ScopedDialogDriver(DialogDriver& driver) : m_previous(CurrentDialogDriver())
{
    SetDialogDriver(&driver);
}

ScopedDialogDriver::~ScopedDialogDriver()
{
    SetDialogDriver(m_previous);
}
