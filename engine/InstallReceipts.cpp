/*
 * Keeps one receipt per content in the install log's folder: a header line, then tab-separated
 * "folder", "created", "file" (size, time, path) and "link" (path, target) lines. ReceiptRecorder
 * listens to a pass for the folders it made and the files it wrote or left unchanged; Commit makes
 * them relative to the destination, stamps each from disk, adds what an earlier receipt for the
 * same folder held, and saves. Load reads a receipt back without lines pointing outside its
 * folder, and At turns a stored path into an item.
 */
#include "InstallReceipts.h"
#include "EngineFolders.h"
#include "Folders.h"
#include "InstallLog.h"
#include "TextStreams.h"
#include "Warnings.h"

#include <QtGlobal>

namespace fs = std::filesystem;

namespace {

const QString kHeader = QStringLiteral("Lumora install receipt");
const QChar kTab = QLatin1Char('\t');

QString FileName(Content content)
{
    switch (content) {
    case Content::Themes: return QStringLiteral("Lumora Themes.receipt");
    case Content::Backgrounds: return QStringLiteral("Lumora Backgrounds.receipt");
    case Content::KeynoteTemplates: return QStringLiteral("Lumora KeynoteTemplates.receipt");
    }
    return {};
}

// path relative to folder, names joined by "/" ("." for the folder itself,
// ".." steps for the folders above it); nullopt when it is neither inside
// nor above, or when a name cannot be written on one line of the receipt.
std::optional<QString> Relative(const fs::path& path, const fs::path& folder)
{
    // Empty when the two share no base; for folder /D, /D/sub/a gives "sub/a", / gives "..", /D
    // gives ".".
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty())
        return std::nullopt;
    const QString text = QString::fromUtf8(relative.generic_string());
    // A tab or line break in a name would split or shift the receipt's fields, so such paths are
    // not recorded.
    if (text.contains(kTab) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return std::nullopt;
    return text;
}

bool IsInside(const QString& relative)
{
    // "sub/a" and "." count as inside; ".." and "../x" do not.
    return relative != QLatin1String("..") && !relative.startsWith(QLatin1String("../"));
}

bool IsAbove(const QString& relative)
{
    // True only when every name is "..": "../.." is above, while "." and "../x" are not.
    for (const QString& name : relative.split(QLatin1Char('/')))
        if (name != QLatin1String(".."))
            return false;
    return true;
}

} // namespace

QString ContentName(Content content)
{
    switch (content) {
    case Content::Themes: return QStringLiteral("themes");
    case Content::Backgrounds: return QStringLiteral("backgrounds");
    case Content::KeynoteTemplates: return QStringLiteral("Keynote templates");
    }
    return {};
}

FolderItem InstallReceipt::File(Content content)
{
    const FolderItem folder = InstallLog::Folder();
    return folder.IsNil() ? FolderItem() : folder.Child(FileName(content));
}

std::optional<InstallReceipt> InstallReceipt::Load(Content content)
{
    const FolderItem file = File(content);
    if (file.IsNil() || !file.Exists())
        return std::nullopt;
    QString why;
    std::unique_ptr<TextInputStream> in = file.OpenAsTextFile(&why);
    if (!in) {
        Warn(why);
        return std::nullopt;
    }
    InstallReceipt receipt;
    bool headed = false;
    while (!in->Eof()) {
        const QString line = in->ReadLine();
        // The first line must be the header; anything else, an empty file included, ends the read
        // and the receipt is ignored.
        if (!headed) {
            headed = line == kHeader;
            if (!headed)
                break;
            continue;
        }
        // Lines with an unknown key or the wrong count of fields are skipped; a "file" line with
        // fields 1024, 42 and sub/a gives size 1024, time 42, path "sub/a".
        const QStringList fields = line.split(kTab);
        const QString& key = fields.first();
        if (key == QLatin1String("folder") && fields.size() == 2) {
            receipt.folder = fields[1];
        } else if (key == QLatin1String("created") && fields.size() == 2) {
            receipt.created << fields[1];
        } else if (key == QLatin1String("file") && fields.size() == 4 && IsInside(fields[3])) {
            Entry entry{fields[3], {}, {}};
            entry.stamp.kind = FileStamp::Kind::File;
            entry.stamp.size = fields[1].toLongLong();
            entry.stamp.modified = fields[2].toLongLong();
            receipt.entries << entry;
        } else if (key == QLatin1String("link") && fields.size() == 3 && IsInside(fields[1])) {
            Entry entry{fields[1], {}, {}};
            entry.stamp.kind = FileStamp::Kind::Link;
            entry.stamp.linkTarget = fields[2];
            receipt.entries << entry;
        }
    }
    in->Close();
    if (!headed || receipt.folder.isEmpty()) {
        qWarning("Ignoring %s: it is not a receipt of this installer", qUtf8Printable(file.AbsolutePath()));
        return std::nullopt;
    }
    return receipt;
}

bool InstallReceipt::Save(Content content) const
{
    const FolderItem folderOfLog = InstallLog::Folder();
    if (folderOfLog.IsNil())
        return false;   // no home: CreateLog has said so
    // The log folder is made through MakeFolder, so a listening pass sees it as a folder made.
    if (const FileResult made = EngineFolders::MakeFolder(folderOfLog); !made) {
        qWarning("%s", qUtf8Printable(made.message));
        return false;
    }
    const FolderItem file = File(content);
    std::unique_ptr<TextOutputStream> out = file.CreateTextFile();
    if (!out) {
        qWarning("Cannot create the file %s", qUtf8Printable(file.AbsolutePath()));
        return false;
    }
    out->WriteLine(kHeader);
    out->WriteLine(QStringLiteral("folder") + kTab + folder);
    for (const QString& path : created)
        out->WriteLine(QStringLiteral("created") + kTab + path);
    for (const Entry& entry : entries) {
        // Entries of any other kind are not written, nor a link whose target holds a line break,
        // since it would split the line.
        if (entry.stamp.kind == FileStamp::Kind::File)
            out->WriteLine(QStringLiteral("file%1%2%1%3%1%4").arg(kTab).arg(entry.stamp.size).arg(entry.stamp.modified).arg(entry.path));
        else if (entry.stamp.kind == FileStamp::Kind::Link && !entry.stamp.linkTarget.contains(QLatin1Char('\n')))
            out->WriteLine(QStringLiteral("link") + kTab + entry.path + kTab + entry.stamp.linkTarget);
    }
    // The result of closing decides success, so an error that only shows at close still fails the
    // save.
    const FileResult closed = out->Close();
    if (!closed)
        qWarning("%s", qUtf8Printable(closed.message));
    return closed.ok;
}

void InstallReceipt::Remove(Content content)
{
    const FolderItem file = File(content);
    if (file.IsNil())
        return;
    const FileResult deleted = file.Delete();
    if (!deleted)
        qWarning("%s", qUtf8Printable(deleted.message));
}

FolderItem InstallReceipt::Folder() const
{
    return GetFolderItem(folder, 0);
}

// For folder /D, "../x/./y" gives the parent of /D, then x, then y; once the item is nil, the
// remaining names are skipped.
FolderItem InstallReceipt::At(const QString& path) const
{
    FolderItem item = Folder();
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (item.IsNil() || name == QLatin1String("."))
            continue;
        // Names are native here: no ":" translation applies.
        item = name == QLatin1String("..") ? item.Parent()
                                           : FolderItem(item.NativePath() / name.toStdString());
    }
    return item;
}

void ReceiptRecorder::FolderCreated(const fs::path& folder)
{
    m_created.insert(folder.lexically_normal());
}

void ReceiptRecorder::FileWritten(const fs::path& target)
{
    Note(target);
}

void ReceiptRecorder::FileUnchanged(const fs::path& target)
{
    Note(target);
}

void ReceiptRecorder::Note(const fs::path& file)
{
    m_files.insert(file.native());
}

void ReceiptRecorder::Commit(Content content, const FolderItem& folder) const
{
    if (folder.IsNil())
        return;
    const fs::path root = folder.NativePath().lexically_normal();
    InstallReceipt receipt;
    receipt.folder = folder.AbsolutePath();
    std::set<fs::path> files;
    // Normalizing merges two spellings of one file, such as /D/./a and /D/a, into one entry.
    for (const std::string& file : m_files)
        files.insert(fs::path(file).lexically_normal());
    for (const fs::path& file : files) {
        const std::optional<QString> path = Relative(file, root);
        // Files outside the destination, and the destination itself, are left out.
        if (!path || !IsInside(*path) || *path == QLatin1String("."))
            continue;
        // The stamp is read from disk now, so a file that is gone or no longer a plain file or
        // link leaves no entry.
        InstallReceipt::Entry entry{*path, FileStamp::Of(FolderItem(file)), {}};
        if (entry.stamp.kind == FileStamp::Kind::File || entry.stamp.kind == FileStamp::Kind::Link)
            receipt.entries << entry;
    }
    // With no entries nothing is saved, and any earlier receipt stays as it was.
    if (receipt.entries.isEmpty())
        return;
    for (const fs::path& created : m_created) {
        const std::optional<QString> path = Relative(created, root);
        // Kept only inside the destination or on the chain above it: for /U/T, /U gives ".." and
        // is kept, while /V gives "../../V" and is dropped.
        if (path && (IsInside(*path) || IsAbove(*path)))
            receipt.created << *path;
    }

    // The same folder as before: what the earlier install wrote is still ours.
    if (const std::optional<InstallReceipt> previous = InstallReceipt::Load(content);
        previous && previous->Folder() == receipt.Folder()) {
        // This pass's entries win for a shared path; earlier entries not rewritten keep their old
        // stamps.
        QStringList known;
        for (const InstallReceipt::Entry& entry : receipt.entries)
            known << entry.path;
        for (const InstallReceipt::Entry& entry : previous->entries)
            if (!known.contains(entry.path))
                receipt.entries << entry;
        for (const QString& path : previous->created)
            if (!receipt.created.contains(path))
                receipt.created << path;
    }
    receipt.Save(content);
}
