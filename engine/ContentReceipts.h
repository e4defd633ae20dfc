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
//
// A receipt belongs to the volume it was installed on: one home can serve
// several volumes (a second system, a volume folder renamed since), and the
// colon path alone cannot tell two volumes of the same name apart. Each
// volume's receipt is a file of its own, named after the volume's path, and
// holds that path; a run keeps the receipts of every other volume and says
// that it found them. A receipt written before receipts named their volume
// (the content's name alone) counts as the receipt of the volume its colon
// path names, and as nobody's when that names no volume here.
//
// A receipt is read back as untrusted input (anybody who can write the home
// can edit it, and an uninstall may run as root over a user's home): it is
// taken only when it is a regular file within kSizeLimit, names a folder the
// installer installs that content to, and every path in it stays inside
// what the installer makes there. Anything else refuses the whole receipt,
// and nothing is deleted on its word.
#include "CopyObserver.h"
#include "FileStamp.h"
#include "FolderItem.h"
#include "RelativePath.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

enum class Content { Themes, Backgrounds, KeynoteTemplates };

QString ContentName(Content content);   // "themes", "backgrounds", "Keynote templates"

// Where the installer puts a kind of content: reached from base (the system
// volume; for a backgrounds folder of the user's choice, the folder holding
// it) by path, one name at a time. Of the folders on that path the installer
// makes the last one and up to `above` of those above it.
struct ContentPlace {
    FolderItem base;
    RelativePath path;
    int above = 0;

    // The place of folder when the installer installs that content there:
    // the default folder on the system volume, or for backgrounds a folder
    // named BrenwickBackgrounds; nullopt for any other folder.
    static std::optional<ContentPlace> Of(Content content, const FolderItem& folder);
    static FolderItem DefaultFolder(Content content);
};

class ContentReceipt {
public:
    // Far above the receipt of a 100,000-file installation (about 10 MB).
    static constexpr int64_t kSizeLimit = 64 * 1024 * 1024;

    // A file or link of the receipt. A receipt may list a million of them,
    // and an uninstall holds them all: each is a few numbers, its folder
    // kept once for all the files in it and its name (and a link's target)
    // in the receipt's one text of names. The receipt's accessors give the
    // rest.
    struct Entry {
        uint32_t folder = 0;                                 // in folders
        uint32_t nameAt = 0;                                 // in names
        uint32_t nameSize = 0;
        FileStamp::Kind kind = FileStamp::Kind::File;        // a File or a Link
        int64_t size = 0;        // a file's bytes; a link's target: where it starts in names
        int64_t modified = 0;    // a file's time; a link's target: its length
    };

    std::string volume;                  // the volume's path (its bytes); empty in a receipt older than that
    QString folder;                      // the content folder's colon path
    std::vector<RelativePath> created;   // folders made inside it; the root is the folder itself
    int createdAbove = 0;                // how many folders above it were made: its parent, then that one's
    std::vector<Entry> entries;
    std::vector<RelativePath> folders;   // the entries' folders inside the folder, each once
    std::string names;
    // For a log older than receipts: the CD's folder whose listing stands
    // in, where each entry's file must still hold the installed one's
    // bytes. Not saved.
    std::filesystem::path source;

    // Adds the file or link name, in the folder inside the content folder.
    void Add(const RelativePath& in, std::string_view name, const FileStamp& stamp);
    const RelativePath& FolderOf(const Entry& entry) const { return folders[entry.folder]; }
    std::string_view NameOf(const Entry& entry) const { return std::string_view(names).substr(entry.nameAt, entry.nameSize); }
    RelativePath PathOf(const Entry& entry) const { return FolderOf(entry).Child(std::string(NameOf(entry))); }
    FileStamp StampOf(const Entry& entry) const;
    FolderItem SourceOf(const Entry& entry) const;   // nil without a source
    // By folder, then by name: the order a receipt is written in.
    void Sort();

    // This volume's receipt file (nil without a home's Preferences).
    static FolderItem File(Content content);
    // The receipt of this volume: its own, else one older than receipts
    // that named their volume when its colon path leads here; nullopt when
    // there is none, or when it cannot be used: refused then says why (the
    // file and what is wrong with it).
    static std::optional<ContentReceipt> Load(Content content, FileResult& refused);
    // What the run says of the receipts of other volumes it keeps: one text
    // per receipt, naming the file and the volume; empty when there are none.
    static QStringList OthersKept(Content content);
    // Whether any receipt of the content is there, this volume's or another's.
    static bool AnyThere(Content content);
    // Writes the receipt, telling the pass (CopyEvents::BeforeWrite) before
    // anything stands under the receipt's name, so that its journal can keep
    // the previous one; a failure names the file and the system's reason,
    // and leaves the previous receipt as it was.
    FileResult Save(Content content) const;
    // Deletes this volume's receipt, and the older one it stood in for.
    static void Remove(Content content);
    // Whether the receipt is one an uninstall emptied: its heading and its
    // folder, naming nothing to delete. Read as text only, so it can be told
    // before the volume is known.
    static bool IsEmptied(Content content);
    // The same folder, folders and entries (paths and stamps), in any order.
    bool SameAs(const ContentReceipt& other) const;

    FolderItem Folder() const;   // nil when the path names no place

private:
    std::map<RelativePath, uint32_t> m_folderIndex;   // each of folders' place in it
};

class ReceiptRecorder : public CopyObserver {
public:
    void FolderCreated(const std::filesystem::path& folder) override;
    void FileWritten(const std::filesystem::path& target, const FileStamp& stamp) override;
    void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp) override;

    // Writes the receipt of what this pass put in folder, merged with the
    // previous receipt when that names the same folder. Nothing is written
    // when the pass put nothing there, not even the folder. A failure names
    // the receipt and why.
    FileResult Commit(Content content, const FolderItem& folder) const;

private:
    // A file as the walk told of it: its stamp when the walk had a file's
    // (the copy's own look at what it wrote, or the comparison's at what it
    // left); any other is looked at when the receipt is written.
    struct Noted {
        std::string name;
        FileStamp stamp;
    };

    void Note(const std::filesystem::path& file, const FileStamp& stamp);

    // Adds to receipt each noted file below root, by its path inside it,
    // with its stamp, in order.
    void EntriesBelow(const std::filesystem::path& root, ContentReceipt& receipt) const;

    std::set<std::filesystem::path> m_created;
    // The files the walks named, by their folder, in the order told: a copy
    // tells one per file on the walk's thread, so only an append happens
    // then. A receipt records what the installer wrote, so a file changed
    // between its copy and the commit keeps the stamp the copy gave it (and
    // an uninstall leaves the changed file alone).
    std::unordered_map<std::string, std::vector<Noted>> m_files;
};
