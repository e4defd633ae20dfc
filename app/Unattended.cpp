// Driving the wizard without a person.
#include "Unattended.h"
#include "Warnings.h"
#include "Application.h"
#include "ContentManifest.h"
#include "EngineFolders.h"
#include "Interruption.h"
#include "RunRecord.h"
#include "Window.h"
#include "mainWindow.h"
#include "messageWindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Every road through the wizard takes well under this many presses; a
// wizard that needs more is going round in circles.
constexpr int kMaxPresses = 30;
// Continue on a page it does not leave would be pressed again and again.
constexpr int kMaxPressesOnPage = 3;

void PrintError(const QString& text)
{
    std::fflush(stdout);
    std::fputs(("lumora-installer: " + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Closed, as opposed to deleted: a closed window lingers until the event
// loop deletes it.
bool IsOpen(const Window* window)
{
    const auto open = Window::OpenWindows();
    return window && std::find(open.begin(), open.end(), window) != open.end();
}

bool IsEndCaption(const QString& caption)
{
    return caption.compare(QLatin1String("Finish"), Qt::CaseInsensitive) == 0
        || caption.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0;
}

} // namespace

void Unattended::PrepareProcess()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The offscreen platform's warnings (no raise(), no runtime folder)
    // concern a window no one sees; the installer's own (Warn: a log not
    // read, files an uninstall kept) are what an administrator needs.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const bool ours = type == QtWarningMsg && context.category
            && std::strcmp(context.category, lumoraWarnings().categoryName()) == 0;
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fputs((qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toUtf8().constData(), stderr);
        else if (ours)
            std::fputs(("lumora-installer: " + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
    });
}

void Unattended::ReadCdEarly(const CommandLine& command)
{
    QStringList names;
    switch (command.program) {
    case CommandLine::Program::Keynote:
        names = {QStringLiteral("Themes"), QStringLiteral("Backgrounds"), QStringLiteral("KeynoteTemplates"),
                 QStringLiteral("LumoraFonts")};
        break;
    case CommandLine::Program::PowerPoint:
        names = {QStringLiteral("PPA"), QStringLiteral("Backgrounds"), QStringLiteral("Templates"),
                 QStringLiteral("LumoraFonts"), QStringLiteral("LumoraWebUpdater")};
        break;
    case CommandLine::Program::Uninstall:
        return;   // it reads its receipts, not the CD
    }
    std::vector<FolderItem> folders;
    for (const QString& name : names) {
        if (const FolderItem folder = EngineFolders::CdContent(name); !folder.IsNil())
            folders.push_back(folder);
    }
    ContentManifest::ReadEarly(folders);
}

Unattended::Unattended(const CommandLine& command, RunRecord* record) : m_command(command), m_record(record) {}

Unattended::~Unattended()
{
    Application::SetUnhandledExceptionHook(nullptr);
}

int Unattended::Run(Application& app)
{
    ScopedDialogDriver dialogs(*this);
    // The platform has already written the exception's report on stderr;
    // the run ends with status 1 after the press that raised it.
    Application::SetUnhandledExceptionHook([this](const QString&) { m_failed = true; });

    // A signal stops a running pass, which rolls back; the press that ran
    // it then ends the run. Between presses the run ends at once.
    Interruption::CatchSignals([this](int) {
        if (m_ended || (m_wizard && m_wizard->passRunning))
            return;
        StopBySignal();
    });

    // Building the wizard runs its Open event, as in the window mode.
    RunHandler([this] { m_wizard = &mainWindow::instance(); });
    if (m_failed || !m_wizard)
        return 1;
    if (m_record)
        m_record->Attach(*m_wizard);
    m_report.Attach(*m_wizard);
    // The presses start once the event loop runs, as a person's clicks do.
    QTimer::singleShot(0, [this] { Step(); });
    app.Run();
    if (!m_ended) {
        m_report.Detach();
        PrintError(QStringLiteral("the wizard ended before the installation did"));
        return 1;
    }
    return m_status;
}

void Unattended::Step()
{
    if (m_ended)
        return;
    if (Interruption::Signal()) {
        StopBySignal();
        return;
    }
    m_report.Update();
    mainWindow& wizard = *m_wizard;
    if (IsEndCaption(wizard.continueButton->Caption())) {
        Conclude();
        return;
    }

    const int page = wizard.Pages->Value();
    m_pressesOnPage = page == m_page ? m_pressesOnPage + 1 : 1;
    m_page = page;
    if (m_pressesOnPage > kMaxPressesOnPage || ++m_presses > kMaxPresses) {
        Fail(QStringLiteral("the wizard does not leave \"%1\", however often it is pressed on").arg(Heading()));
        return;
    }

    bool pressed = false;
    if (page == wizard::KeynoteOptions && m_pressesOnPage == 1) {
        if (m_command.program == CommandLine::Program::Uninstall && !ChooseUninstall())
            return;
        ReportChoices();
    }
    if (page == wizard::ProgramChoice) {
        RadioButton& program = m_command.program == CommandLine::Program::PowerPoint ? *wizard.rbdLumora
                                                                                       : *wizard.rbdKeyNote;
        pressed = Click(program) && Press(*wizard.continueButton);
    } else if (page == wizard::OfficeLocation && m_command.program == CommandLine::Program::PowerPoint) {
        pressed = Press(*wizard.LMBrowse);
    } else {
        pressed = Press(*wizard.continueButton);
    }
    if (pressed)
        AfterPress();
}

// What a person would see after the press, looked at before the next one.
void Unattended::AfterPress()
{
    if (m_ended)
        return;
    if (Interruption::Signal()) {
        StopBySignal();
        return;
    }
    if (m_failed) {
        End(1);
        return;
    }
    if (!IsOpen(m_wizard)) {
        Fail(QStringLiteral("the wizard window closed before the installation ended"));
        return;
    }
    m_report.Update();
    if (messageWindow::IsOpen()) {
        PrintError(messageWindow::instance().lblMessage->Text());
        End(1);
        return;
    }
    QTimer::singleShot(0, [this] { Step(); });
}

// The wizard offers Finish (success) or Close (error): report the outcome
// as the last page shows it, then press the button, which closes the window.
void Unattended::Conclude()
{
    mainWindow& wizard = *m_wizard;
    const bool success = wizard.continueButton->Caption().compare(QLatin1String("Finish"), Qt::CaseInsensitive) == 0;
    // On the Finish page the note, on the PowerPoint progress page the
    // closing statement; after an error either holds the reason, which comes
    // first, before the heading and message that say an error happened.
    const bool finishPage = wizard.Pages->Value() == wizard::Finish;
    const QString note = finishPage ? wizard.lblFinishNote->Text() : wizard.lblFinishstmt->Text();
    const QString message = finishPage ? wizard.lblFinishMessage->Text() : QString();
    QStringList texts;
    if (success)
        texts << message << note;
    else
        texts << note << Heading() << message;
    m_report.Detach();
    for (const QString& text : texts) {
        if (text.trimmed().isEmpty())
            continue;
        if (success)
            m_report.Print(text);
        else
            PrintError(text);
    }

    if (!Press(*wizard.continueButton))
        return;
    if (m_ended)
        return;
    if (m_failed) {
        End(1);
        return;
    }
    if (IsOpen(m_wizard)) {
        Fail(QStringLiteral("the wizard window stays open after %1").arg(wizard.continueButton->Caption()));
        return;
    }
    m_wizard = nullptr;
    End(success ? 0 : 1);
}

bool Unattended::Press(PushButton& button)
{
    if (!button.IsShown() || !button.Enabled()) {
        Fail(QStringLiteral("\"%1\" cannot be pressed on \"%2\"").arg(button.Caption(), Heading()));
        return false;
    }
    button.Push();
    return true;
}

// The uninstall road: the Keynote options page's uninstall choice, which the
// window keeps hidden, chosen as a click would choose it. The wizard enables
// it only when the install log records themes or backgrounds; without that
// there is nothing to remove, which ends the run as done. False when the run
// ended here.
bool Unattended::ChooseUninstall()
{
    mainWindow& wizard = *m_wizard;
    if (!wizard.rbUninstall->Enabled()) {
        m_report.Print(QStringLiteral("Nothing to uninstall: the install log records no Lumora themes or backgrounds"));
        End(0);
        return false;
    }
    return Click(*wizard.rbUninstall, true);
}

// As a click: the radio button becomes the selected one of its group, then
// its Action runs. Only the uninstall road chooses a hidden one.
bool Unattended::Click(RadioButton& radio, bool hidden)
{
    if ((!hidden && !radio.IsShown()) || !radio.Enabled()) {
        Fail(QStringLiteral("\"%1\" cannot be chosen on \"%2\"").arg(radio.Caption(), Heading()));
        return false;
    }
    radio.SetValue(true);
    RunHandler(radio.Action);
    return true;
}

// The content choices as the Keynote options page shows them: a person
// would see a box the CD cannot fill cleared and greyed out.
void Unattended::ReportChoices()
{
    const mainWindow& wizard = *m_wizard;
    const bool uninstalling = m_command.program == CommandLine::Program::Uninstall;
    const std::initializer_list<const CheckBox*> install{wizard.chkInstTheme, wizard.chkInstBg,
                                                         wizard.chkInstallKeyTemplates, wizard.ChkInstallLMFonts};
    const std::initializer_list<const CheckBox*> uninstall{wizard.chkUnistTheme, wizard.chkUnistBg,
                                                           wizard.chkuninstallKeynoteTempl};
    for (const CheckBox* box : uninstalling ? uninstall : install) {
        if (!uninstalling && !box->IsShown())
            continue;
        m_report.Print(QStringLiteral("  [%1] %2%3")
                           .arg(box->Value() ? QLatin1Char('x') : QLatin1Char(' '))
                           .arg(box->Caption(), box->Enabled() ? QString() : QStringLiteral(" (not offered)")));
    }
}

QString Unattended::Heading() const
{
    return IsOpen(m_wizard) ? m_wizard->mainHeading->Text() : QString();
}

FolderItem Unattended::SelectFolder()
{
    ++m_folderRequests;
    if (m_folderRequests == 1 && m_command.program == CommandLine::Program::PowerPoint)
        return FolderItem(std::filesystem::path(m_command.officeFolder.toStdString()));
    PrintError(m_command.program == CommandLine::Program::PowerPoint
                   ? QStringLiteral("the installer asks for another folder after %1 (it looks for "
                                    "Office/StartUp/Powerpoint inside it); an unattended run cannot choose one")
                         .arg(m_command.officeFolder)
                   : QStringLiteral("the installer asks for a folder; an unattended run cannot choose one"));
    m_failed = true;
    return FolderItem();
}

void Unattended::MsgBox(const QString& text)
{
    PrintError(text);
    m_failed = true;
}

// One line: what stopped the run; whatever the installation had begun is
// rolled back with the wizard's journal.
// A signal that arrives once the pass has committed stops nothing: the
// installation is done, and the run reports it as such.
void Unattended::StopBySignal()
{
    QStringList left;
    if (mainWindow::IsOpen()) {
        mainWindow& wizard = mainWindow::instance();
        if (m_wizard && wizard.passCommitted && IsEndCaption(wizard.continueButton->Caption())) {
            Conclude();
            return;
        }
        if (wizard.journal)
            left += wizard.journal->Rollback();
        wizard.journal.reset();
        left = wizard.passLeft + left;
    }
    m_report.Detach();
    if (left.isEmpty())
        PrintError(Interruption::Reason() + QStringLiteral(" Nothing was changed."));
    else
        PrintError(Interruption::Reason() + QStringLiteral(" These could not be undone: ") + left.join(QStringLiteral("; ")));
    End(1);
}

void Unattended::Fail(const QString& reason)
{
    PrintError(reason);
    End(1);
}

// Ends the event loop with the status; the windows close as File > Quit
// would close them, and one that refuses does not keep the run waiting.
void Unattended::End(int status)
{
    m_ended = true;
    m_status = status;
    m_report.Detach();
    m_wizard = nullptr;
    Application::Quit(status);
    if (!Window::OpenWindows().empty())
        QCoreApplication::exit(status);
}
