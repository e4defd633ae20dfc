#pragma once
// Receipts: which files an installation wrote into each content folder, kept
// beside the install log (one small file per kind of content) so that an
// uninstall deletes exactly those and nothing the user put there. The install
// log itself keeps its five lines; other tools read it.
//
// A receipt names its content folder as the log does (colon path), the
// folders the installation created at, inside or above it, and each file or
// link written or found already matching the CD, by its path inside the
// folder with the size and time (or link target) it had then. An uninstall
// deletes an entry only while it still stands there unchanged: a file the
// user edited, replaced or swapped for a link stays.
//
// The recorder listens to the copies of a pass and writes the receipts when
// the pass commits, together with the log. A later install into the same
// folder adds to the receipt; one into another folder replaces it, as the
// log's path line is replaced.
#include "CopyObserver.h"
#include "FileStamp.h"
#include "FolderItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

enum class Content { Themes, Backgrounds, KeynoteTemplates };

QString ContentName(Content content);   // "themes", "backgrounds", "Keynote templates"

class InstallReceipt {
public:
    struct Entry {
        QString path;        // inside the folder, names joined by "/"
        FileStamp stamp;     // a File or a Link
        // For a log older than receipts: the CD's file, whose bytes the
        // installed one must still hold. Not saved.
        FolderItem source;
    };

    QString folder;              // the content folder's colon path
    QStringList created;         // "." the folder, "sub/dir" inside it, "..", "../.." above it
    QList<Entry> entries;

    static FolderItem File(Content content);
    // nullopt when there is none, or when it cannot be read (said on stderr).
    static std::optional<InstallReceipt> Load(Content content);
    bool Save(Content content) const;           // false, with the reason on stderr
    static void Remove(Content content);

    FolderItem Folder() const;                  // nil when the path names no place
    FolderItem At(const QString& path) const;   // an entry's or created folder's item
};

class ReceiptRecorder : public CopyObserver {
public:
    void FolderCreated(const std::filesystem::path& folder) override;
    void FileWritten(const std::filesystem::path& target) override;
    void FileUnchanged(const std::filesystem::path& target) override;

    // Writes the receipt of what this pass put in folder, merged with the
    // previous receipt when that names the same folder. Nothing is written
    // when the pass put nothing there.
    void Commit(Content content, const FolderItem& folder) const;

private:
    void Note(const std::filesystem::path& file);

    std::set<std::filesystem::path> m_created;
    // Each file as the walk named it: a copy tells one per file on the walk's
    // thread, so only a hash insert happens then; Commit puts them in order.
    std::unordered_set<std::string> m_files;
};
