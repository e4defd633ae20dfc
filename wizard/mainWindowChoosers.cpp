// The location radio buttons and Browse buttons of the Destination page, the
// Office location page and the PowerPoint locations page.
//
// A chooser the user cancels records nothing where a folder is needed to go
// on: the Office location chooser then copies no add-in and stays on its
// page, and the templates and backgrounds choosers keep their earlier choice.
#include "mainWindow.h"
#include "Dialogs.h"
#include "Global.h"
#include "ReportedCopy.h"
#include "PassPreflight.h"
#include "mainWindowSupport.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

using namespace wizard;

namespace {

const QChar kLineFeed(10);

// A chooser titled with what it is for, opening in the volume's Applications
// folder, where Office and the Lumora folders live (the volume itself when it
// has none, the dialog's own choice when there is no volume).
FolderRequest Asking(const QString& title)
{
    FolderRequest request{title, {}};
    if (IsPresent(Global::osVolume)) {
        const FolderItem applications = Global::osVolume.Child(QStringLiteral("Applications"));
        request.start = IsPresent(applications) ? applications : Global::osVolume;
    }
    return request;
}

// Why a folder on the way to PowerPoint's start-up folder will not do: it
// cannot be looked into, or (write) cannot take the add-in. Empty when it
// will do.
QString Unusable(const FolderItem& folder, bool write)
{
    if (::access(folder.NativePath().c_str(), R_OK | X_OK) != 0)
        return QStringLiteral("“%1” cannot be read (%2): choose a folder you may open.")
            .arg(folder.AbsolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    if (write && ::access(folder.NativePath().c_str(), W_OK) != 0)
        return QStringLiteral("“%1” cannot be written (%2): choose a folder you may write to.")
            .arg(folder.AbsolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// What the chooser of a missing level asks for, said on the page (a chooser
// may have no title bar to show its own title in).
QString MissingLevel(const FolderItem& in, const QString& name, const QString& wanted)
{
    return QStringLiteral("“%1” has no %2 folder: choose %3.").arg(in.AbsolutePath(), name, wanted);
}

// One of the two Browse buttons of the PowerPoint locations page: the chosen
// folder when it exists; nil when the chooser was cancelled (nothing shown)
// or when the folder does not exist (label cleared, then the refusal shown).
FolderItem ChooseLocation(const QString& title, StaticText* pathLabel, const QString& refusal)
{
    FolderItem chosen = SelectFolder(Asking(title));
    if (chosen.IsNil())
        return {};
    if (chosen.Exists())
        return chosen;
    pathLabel->SetText(QString());
    MsgBox(refusal);
    return {};
}

// Copies every item of the CD's add-in folder into the start-up folder, from
// one listing of it (read again per item, a folder of thousands took
// minutes); an item already there is replaced. The
// copy is the first step of the PowerPoint installation and goes into its
// journal; the first item that cannot be copied ends it, and the copy is
// rolled back. Returns the reason; not Failed() when all were copied.
FileError CopyAddIn(mainWindow& w, const FolderItem& addIn, const FolderItem& startUp)
{
    FileError failure;
    if (!w.OpenJournal(Installer::PrefFile(), failure))
        return failure;
    if (const FileResult copied = ReportedCopy::EachInto(addIn, startUp); !copied) {
        w.journal.reset();   // rolled back
        return copied.error;
    }
    return {};
}

} // namespace

// Destination page: where the Keynote background images go.

void mainWindow::rbDefaultLoc_Action()
{
    BrowseButton->SetEnabled(false);
    instLocation = QStringLiteral("default");
}

void mainWindow::rbAltLoc_Action()
{
    BrowseButton->SetEnabled(true);
    instLocation = QStringLiteral("alternate");
}

// The choice is kept even when cancelled (nil): Continue then asks for a
// location again instead of using a folder the user turned away from.
void mainWindow::BrowseButton_Action()
{
    Global::alternatLoc = SelectFolder(Asking(QStringLiteral("Choose a folder for the backgrounds")));
    if (Global::alternatLoc.IsNil() || !Global::alternatLoc.Exists())
        return;
    lblAltLocInfo->SetText(QStringLiteral("Lumora Backgrounds will be installed to") + kLineFeed
                           + Global::alternatLoc.AbsolutePath() + QStringLiteral("BrenwickBackgrounds"));
}

// Office location page: locates Microsoft Office, copies the add-in into
// PowerPoint's start-up folder (Office:StartUp:Powerpoint) and moves on to
// the PowerPoint locations page. A missing StartUp or Powerpoint folder is
// replaced by a folder the user chooses, in a chooser that opens where the
// level is missing.
//
// Under the design's own texts, lblOfficeReason says what is wrong with the
// folder chosen and what to choose instead. A cancelled chooser leaves the
// page as it was: turning a chooser away is no mistake.
void mainWindow::LMBrowse_Action()
{
    FolderItem office = SelectFolder(Asking(QStringLiteral("Choose the Microsoft Office folder")));
    MSOfficePath = false;
    if (office.IsNil())
        return;
    if (!office.Exists()) {
        lblOfficeReason->SetText(QStringLiteral("“%1” does not exist: choose the Microsoft Office folder.")
                                     .arg(office.AbsolutePath()));
        MsgBox(QStringLiteral("Enter a Valid path"));
        return;
    }
    lblMicrosoftOfficeLocation->SetText(office.AbsolutePath());

    Global::ppaFolder = office.Child(QStringLiteral("Office"));
    if (!Global::ppaFolder.Exists()) {
        QString why = Unusable(office, false);
        if (why.isEmpty())
            why = QStringLiteral("“%1” has no Office/StartUp/Powerpoint folder in it: choose the Microsoft Office "
                                 "folder itself, such as Applications/Microsoft Office 2004.")
                      .arg(office.AbsolutePath());
        lblOfficeReason->SetText(why);
        MsgBox(QStringLiteral("Select Microsoft Office folder"));
        return;
    }
    // A folder missing on the way is asked for by what it stands for.
    struct Level {
        QString name, title, wanted;
    };
    const Level levels[] = {
        {QStringLiteral("StartUp"), QStringLiteral("Choose the Office StartUp folder"),
         QStringLiteral("the folder Office starts its add-ins from")},
        {QStringLiteral("Powerpoint"), QStringLiteral("Choose the folder for the PowerPoint add-in"),
         QStringLiteral("the folder PowerPoint loads its add-ins from")}};
    for (const Level& level : levels) {
        const FolderItem above = Global::ppaFolder;
        Global::ppaFolder = above.Child(level.name);
        if (Global::ppaFolder.Exists())
            continue;
        lblOfficeReason->SetText(MissingLevel(above, level.name, level.wanted));
        FolderItem instead = SelectFolder(FolderRequest{level.title, above});
        if (instead.IsNil())
            return;
        Global::ppaFolder = instead;
    }
    if (const QString why = Unusable(Global::ppaFolder, true); !why.isEmpty()) {
        lblOfficeReason->SetText(why);
        return;
    }
    lblOfficeReason->SetText(QString());

    if (Global::cdPPA.IsNil() || !Global::cdPPA.Directory()) {
        MsgBox(QStringLiteral("Enter a Valid path"));
        return;
    }
    if (!ReadyForAddIn(*this, Global::ppaFolder))
        return;
    FileError failure;
    {
        PassGuard copying(passRunning);
        failure = CopyAddIn(*this, Global::cdPPA, Global::ppaFolder);
    }
    if (failure.Failed()) {
        // Going on would end the installation promising a toolbar that is
        // not there; the user stays here and can choose again.
        MsgBox(QStringLiteral("The Lumora Toolbar could not be copied to ")
               + Global::ppaFolder.AbsolutePath() + kLineFeed + failure.Text());
        return;
    }
    MSOfficePath = Global::cdPPA.Count() > 0;
    Pages->SetValue(wizard::PowerPointLocations);
}

// PowerPoint locations page: templates and backgrounds go to the default
// folders or to two chosen ones.

void mainWindow::rbdDefault_Action()
{
    if (!rbdDefault->Value())
        return;
    chkTemplate->SetVisible(false);
    chkBackgrounds->SetVisible(false);
    TemplateBrowse->SetVisible(false);
    BcgBrowse->SetVisible(false);
    lblBcgPath->SetText(QString());
    lblTemplatePath->SetText(QString());
    RctPath->SetVisible(false);
}

void mainWindow::rbdAlternateLocation_Action()
{
    const bool selected = rbdAlternateLocation->Value();
    chkTemplate->SetVisible(selected);
    chkBackgrounds->SetVisible(selected);
    TemplateBrowse->SetVisible(selected);
    BcgBrowse->SetVisible(selected);
    if (selected) {
        lblTemplatePath->SetText(QString());
        lblBcgPath->SetText(QString());
    } else {
        LMDefaultLocat->SetText(QString());
    }
}

// Accepting a templates folder hands Default on to the backgrounds button,
// the next one to use.
void mainWindow::TemplateBrowse_Action()
{
    FolderItem chosen = ChooseLocation(QStringLiteral("Choose a folder for the templates"), lblTemplatePath,
                                       QStringLiteral("Please select a valid path"));
    if (chosen.IsNil())
        return;
    Global::LMTemplatePath = chosen;
    LmTempPath = true;
    lblTemplatePath->SetText(QStringLiteral("Templates are installed to :") + chosen.AbsolutePath());
    BcgBrowse->SetDefault(true);
    TemplateBrowse->SetDefault(false);
    rbdDefault->SetValue(false);
}

void mainWindow::BcgBrowse_Action()
{
    FolderItem chosen = ChooseLocation(QStringLiteral("Choose a folder for the backgrounds"), lblBcgPath,
                                       QStringLiteral("Enter a Valid Path"));
    if (chosen.IsNil())
        return;
    Global::LmBackgroundPath = chosen;
    LMBckPath = true;
    lblBcgPath->SetText(QStringLiteral("Backgrounds are installed to : ") + chosen.AbsolutePath());
    BcgBrowse->SetDefault(false);
    rbdDefault->SetValue(false);
}
