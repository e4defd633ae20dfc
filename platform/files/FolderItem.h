#pragma once
// A reference to a file or folder that may not exist yet, or to nothing (nil).
//
// Contract the engine and the wizard rely on:
// - A default-constructed FolderItem is nil. Every operation on a nil item
//   throws NilObjectException, never undefined behaviour; IsNil() and the
//   bool conversion are the only safe questions to ask of a nil item.
// - Count()/Item(i) list a folder's direct items sorted by name, counting from
//   1, as the folder is at the moment of the call (once item 1 is deleted, the
//   next item is item 1). Each call reads the folder: a walk over a big tree
//   holds its folders open and reads each once (OpenFolder).
// - Paths are the colon form: volume name first, ":" between names, a folder's
//   path ending in ":". A ":" inside a name is written "/". GetFolderItem of an
//   item's AbsolutePath gives that item back.
// - Folder creation, copy and delete report whether they succeeded, with the
//   file and the system's reason when they did not; callers decide what to do
//   with it.
#include "FileError.h"
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>
#include <stdexcept>

class TextInputStream;
class TextOutputStream;

class NilObjectException : public std::runtime_error {
public:
    explicit NilObjectException(const std::string& what) : std::runtime_error(what) {}
};

// Outcome of a file operation. A failure carries what failed as one value
// (FileError): the action, the system's number, the item; the place that
// shows it makes the text.
struct FileResult {
    bool ok = true;
    FileError error;
    explicit operator bool() const { return ok; }
    static FileResult success() { return {}; }
    static FileResult failure(FileError why) { return {false, std::move(why)}; }
};

class FolderItem {
public:
    FolderItem() = default;                               // nil
    explicit FolderItem(std::filesystem::path nativePath);

    bool IsNil() const { return !m_path; }
    explicit operator bool() const { return !IsNil(); }

    // The named item inside this folder, also when it does not exist. A "/"
    // in the name stands for ":" (the Mac convention). "", "." and ".." name
    // no item and give nil, so a name can never lead outside the folder.
    FolderItem Child(const QString& name) const;
    bool Exists() const;
    bool Directory() const;                              // exists and is a folder
    // Creates this folder; its parent must exist. Succeeds when a folder (or a
    // link to one) is there afterwards; otherwise the error names the folder
    // and why it is not: the system's reason, or a file in its place
    // (FileProblem::FileInPlace), in the colon form.
    FileResult MakeFolder() const;
    // MakeFolder for callers that need only to know whether it worked.
    bool CreateAsFolder() const { return MakeFolder().ok; }
    int Count() const;                                   // 0 for a file or a missing item
    FolderItem Item(int index) const;                    // 1..Count(); nil outside
    // Item(1) to Item(Count()) from one listing: a walk over a whole folder
    // reads it once, not once per item.
    std::vector<FolderItem> Items() const;
    QString Name() const;
    FolderItem Parent() const;                           // nil above the file system root
    QString AbsolutePath() const;                        // colon form
    // Copies this item, with all its content when it is a folder, into the
    // given folder under its own name. A file replaces a file of that name,
    // byte for byte with its permission bits and modification time; a folder
    // is merged into a folder of that name.
    FileResult CopyFileTo(const FolderItem& folder) const;
    // Deletes a file or an empty folder; an item that no longer exists is left
    // alone and counts as deleted.
    FileResult Delete() const;
    // Reads a small text file: only a regular file, not reached through a
    // link, of at most kTextFileLimit bytes, opened without waiting (a FIFO or
    // a device in its place can neither block nor flood the reader).
    // nullptr when the file cannot be opened or is no such file; why, when
    // given, then says which file and why.
    std::unique_ptr<TextInputStream> OpenAsTextFile(QString* why = nullptr) const;
    static constexpr int64_t kTextFileLimit = 1024 * 1024;
    // A new text file replacing any file of this name. Nothing on disk changes
    // until the stream's Close() succeeds: the text goes to a file beside it
    // that then replaces the old one, so a failed write leaves the old file
    // whole. nullptr when the file cannot be created.
    std::unique_ptr<TextOutputStream> CreateTextFile() const;
    // The same; when the file cannot be created, why names it and gives the
    // system's reason.
    std::unique_ptr<TextOutputStream> CreateTextFile(FileResult& why) const;

    // A symbolic link (an alias); such an item is never walked into.
    bool IsAlias() const;
    // The same place with links and ".." resolved (as far as it exists);
    // nil when it cannot be worked out. Safety checks compare these.
    FolderItem RealItem() const;

    const std::filesystem::path& NativePath() const;     // throws on nil

    friend bool operator==(const FolderItem& a, const FolderItem& b);

private:
    void requireNotNil(const char* operation) const;
    // The item of that name in this folder, for a name that is one component
    // (never "", "." or ".."): the path stays normal with no work to make it so.
    FolderItem Inside(const std::string& nativeName) const;
    std::shared_ptr<const std::filesystem::path> m_path;
};
