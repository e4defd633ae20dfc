#pragma once
// All the file work of installing and uninstalling. An Installer holds no
// state between calls but the reason of its last failure and what its own
// copies wrote, which CreateLog records as receipts; the wizard makes a new
// one for each pass or step.
//
// Results: true when the work was done or there was nothing to do; false when
// a needed folder was unset or missing, or when a file could not be copied
// (the copy stops at the first such file). An operation that returns false
// for a reason the person can act on (a file, a folder, the system's words)
// sets LastFailure() first; see Failure.h. Progress: one Value step per file
// (PassProgress), always before the file is copied or deleted.
//
// A copy repairs what it finds: a file missing at the destination or differing
// from the source (size or modification time) is copied, a file that matches
// is left as it is (it still makes its step), and every other item there (a
// user's own) is kept. So a re-run completes an interrupted installation, and
// a content step never takes a destination that holds something for done.
//
// No operation here touches a widget or runs the window's events: the wizard
// runs a pass on a thread of its own and reads its PassProgress meanwhile.
#include "Failure.h"
#include "FolderItem.h"
#include "ContentReceipts.h"
#include "PassProgress.h"
#include <QStringList>

class TextOutputStream;

class Installer {
public:
    // The reason of the last operation that failed; not Failed() while none has.
    const FileError& LastFailure() const { return m_lastFailure; }
    // Keeps the reason of a failure and returns false, so an operation can
    // end with `return Fail(...)`: what was being done, the system's number
    // and the file, as the call that failed reported them.
    bool Fail(const FileError& error);

    // Tree operations.
    int CountFiles(const FolderItem& folder, bool recursive);   // 0 for nil or missing
    // The most descriptors a copy holds open at once: its written files
    // waiting for their names (two groups of them) and the folders they go
    // to. The program makes room for them before its threads start
    // (SystemCalls::ReserveDescriptors).
    static int DescriptorsHeld();
    bool CopyFiles(const FolderItem& source, const FolderItem& destination, PassProgress& bar, int level);
    void DeleteFiles(const FolderItem& folder, PassProgress& bar);

    // Install log and pref.txt. Where pref.txt is, whether it exists or not
    // (nil while the system volume is not known); the log is ThemeInstallLog::File().
    static FolderItem PrefFile();
    static FolderItem PrefFileOn(const FolderItem& volume);
    QStringList ParseLogFile(const FolderItem& file);   // element 0 is "", element k is line k
    bool CreateLog(bool themes, bool backgrounds);        // false when the log could not be written
    // Rewrites (or deletes) the log for an uninstall, then drops the receipts
    // of the content it removed completely (see ReceiptsDone).
    void CreateUninstallLog(bool themes, bool backgrounds);
    // At start-up: drops the emptied receipts of content the log no longer
    // records, which an uninstall cut between its log and its last step left.
    // Before the road has found the volume too: it looks for the system
    // volume itself.
    static void FinishUninstalls();
    bool InstallPreftxt();                               // false when pref.txt could not be written

    // Keynote content.
    bool InstallThemes(PassProgress& bar);
    bool InstallBackgrounds(PassProgress& bar);
    bool InstallKeynoteTemplates(PassProgress& bar);
    bool UninstallThemes(PassProgress& bar);
    bool UninstallBackgrounds(PassProgress& bar);
    bool uninstallKeynoteTemplates(PassProgress& bar);

    // PowerPoint content.
    bool InstallLMBackground(PassProgress& bar);
    bool InstallLMTemplates(PassProgress& bar);
    bool InstallLMFonts(PassProgress& bar);
    bool InstallLMWebUpdater();

    // What the last uninstall steps left in place and why, a line each: files
    // the installer did not write, a folder the log names that it never
    // installed to, files that could not be deleted. The same lines go to
    // stderr.
    QStringList uninstallNotes;

    // Declared by the design; no operation reads or writes them.
    TextOutputStream* outfile = nullptr;
    FolderItem fout;

private:
    static void DropEmptiedReceipts();   // the system volume's, Global::osVolume set
    FileError m_lastFailure;

    // A content operation's copy: the bar's Maximum from the source's file
    // count, then the copy into the existing destination.
    bool CopyContent(const FolderItem& source, const FolderItem& destination, PassProgress& bar);
    // Removes one kind of Keynote content as its receipt records it (see
    // InstallerUninstall.cpp); logged is the folder the install log names.
    bool RemoveContent(Content content, const FolderItem& logged, PassProgress& bar, bool countDown);

    // The receipts of content an uninstall removed completely, and the
    // folders it deleted in. A receipt goes only after the deletions are on
    // disk and the log no longer names that content: one gone earlier (a
    // power cut) would leave the next uninstall only the log's folder and
    // the CD's listing, which cannot tell a folder the user had before the
    // install from one the install made.
    // Order on disk: the deletions, then each such receipt emptied (it names
    // nothing, so a next uninstall deletes nothing on its word and keeps to
    // no CD listing), then the log, then the receipts removed.
    struct ReceiptsDone {
        std::vector<std::pair<Content, QString>> contents;   // and the receipt's folder
        std::vector<std::filesystem::path> deletedIn;
    };
    ReceiptsDone m_receiptsDone;
    void DropReceiptsDone();

    // What this Installer's copies wrote, for the receipts CreateLog writes.
    ReceiptRecorder m_receipts;
    CopyEvents::Listening m_listening{m_receipts};
};
