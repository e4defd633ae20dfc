#include "ContentReceipts.h"
#include "EngineFolders.h"
#include "FileSupport.h"
#include "Folders.h"
#include "Global.h"
#include "ThemeInstallLog.h"
#include "OpenFolder.h"
#include "RecordReader.h"
#include "TextStreams.h"
#include "Warnings.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "Lumora install receipt";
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

// The names from the system volume to where the installer puts content by
// itself, and how many of the folders above the last one it makes (the
// volume's Library is never made).
struct DefaultChain {
    QStringList names;
    int above;
};

DefaultChain ChainOf(Content content)
{
    switch (content) {
    case Content::Themes: return {{"Library", "Application Support", "Keynote", "Themes", "Lumora"}, 3};
    case Content::Backgrounds: return {{"Applications", "Lumora", "Backgrounds"}, 2};
    case Content::KeynoteTemplates: return {{"Applications", "Lumora", "KeynoteTemplates"}, 2};
    }
    return {};
}

RelativePath PathOf(const QStringList& names)
{
    RelativePath path;
    for (const QString& name : names)
        path = path.Child(name.toStdString());
    return path;
}

bool SameFolder(const FolderItem& a, const FolderItem& b)
{
    if (a.IsNil() || b.IsNil())
        return false;
    return a.NativePath().lexically_normal() == b.NativePath().lexically_normal() || EngineFolders::SamePlace(a, b);
}

// How a path inside or above a folder is written in a receipt: names joined
// by "/", "." for the folder itself, ".." steps for the folders above it.
std::string CreatedText(const RelativePath& path)
{
    return path.IsRoot() ? std::string(".") : path.Text();
}

std::string AboveText(int steps)
{
    std::string text = "..";
    for (int i = 1; i < steps; ++i)
        text += "/..";
    return text;
}

// The number of ".." steps text is made of; 0 when it is anything else.
int StepsUp(std::string_view text)
{
    int steps = 0;
    for (size_t start = 0;; start += 3) {
        if (text.substr(start, 2) != "..")
            return 0;
        ++steps;
        if (start + 2 == text.size())
            return steps;
        if (text[start + 2] != '/')
            return 0;
    }
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

std::optional<int64_t> Number(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

QString Shown(std::string_view text)
{
    return QStringLiteral("“%1”").arg(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// Takes the receipt's lines one at a time; the first wrong one says why the
// receipt is refused.
class ReceiptParser {
public:
    explicit ReceiptParser(ContentReceipt& receipt) : m_receipt(receipt) {}

    // Empty when the line is good, else what is wrong with it.
    QString Take(std::string_view line)
    {
        ++m_number;
        if (m_number == 1)
            return line == kHeader ? QString() : QStringLiteral("its first line is not a receipt's heading");
        const std::vector<std::string_view> fields = Fields(line);
        const std::string_view key = fields.front();
        if (key == "folder" && fields.size() == 2 && m_receipt.folder.isEmpty() && !fields[1].empty()) {
            m_receipt.folder = QString::fromUtf8(fields[1].data(), qsizetype(fields[1].size()));
            return {};
        }
        if (key == "created" && fields.size() == 2)
            return TakeCreated(fields[1]);
        if (key == "file" && fields.size() == 4) {
            const std::optional<int64_t> size = Number(fields[1]), modified = Number(fields[2]);
            if (!size || !modified)
                return Wrong(QStringLiteral("holds a size or time that is no number"));
            return TakeEntry(fields[3], FileStamp{FileStamp::Kind::File, *size, *modified, {}});
        }
        if (key == "link" && fields.size() == 3) {
            const QString target = QString::fromUtf8(fields[2].data(), qsizetype(fields[2].size()));
            return TakeEntry(fields[1], FileStamp{FileStamp::Kind::Link, 0, 0, target});
        }
        return Wrong(QStringLiteral("is no line a receipt holds"));
    }

    bool Headed() const { return m_number > 0; }

private:
    QString Wrong(const QString& what) const { return QStringLiteral("line %1 %2").arg(m_number).arg(what); }

    QString TakeCreated(std::string_view text)
    {
        if (const int steps = StepsUp(text)) {
            m_receipt.createdAbove = std::max(m_receipt.createdAbove, steps);
            return {};
        }
        const std::optional<RelativePath> path = text == "." ? RelativePath() : RelativePath::Parse(text);
        if (!path)
            return Wrong(QStringLiteral("names %1, not a folder inside or above its folder").arg(Shown(text)));
        m_receipt.created.push_back(*path);
        return {};
    }

    QString TakeEntry(std::string_view text, FileStamp stamp)
    {
        std::optional<RelativePath> path = RelativePath::Parse(text);
        if (!path)
            return Wrong(QStringLiteral("names %1, not a path inside its folder").arg(Shown(text)));
        m_receipt.entries.push_back({std::move(*path), std::move(stamp), {}});
        return {};
    }

    ContentReceipt& m_receipt;
    int m_number = 0;
};

FileResult Refused(const FolderItem& file, const QString& why)
{
    FileError refused = FileError::Own(FileAction::Read, FileProblem::Damaged, file.NativePath());
    refused.detail = why;
    return FileResult::failure(refused);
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

FolderItem ContentPlace::DefaultFolder(Content content)
{
    return EngineFolders::FolderChain(Global::osVolume, ChainOf(content).names);
}

std::optional<ContentPlace> ContentPlace::Of(Content content, const FolderItem& folder)
{
    if (SameFolder(folder, DefaultFolder(content))) {
        const DefaultChain chain = ChainOf(content);
        return ContentPlace{Global::osVolume, PathOf(chain.names), chain.above};
    }
    if (content == Content::Backgrounds && folder.Name() == QLatin1String("BrenwickBackgrounds")
        && !folder.Parent().IsNil())
        return ContentPlace{folder.Parent(), PathOf({folder.Name()}), 0};
    return std::nullopt;
}

FolderItem ContentReceipt::File(Content content)
{
    const FolderItem folder = ThemeInstallLog::Folder();
    return folder.IsNil() ? FolderItem() : folder.Child(FileName(content));
}

std::optional<ContentReceipt> ContentReceipt::Load(Content content, FileResult& refused)
{
    refused = FileResult::success();
    const FolderItem file = File(content);
    if (file.IsNil() || FileStamp::Of(file).kind == FileStamp::Kind::Missing)
        return std::nullopt;
    RecordReader reader(file.NativePath(), kSizeLimit);
    ContentReceipt receipt;
    ReceiptParser parser(receipt);
    while (const std::optional<std::string> line = reader.NextLine()) {
        if (const QString wrong = parser.Take(*line); !wrong.isEmpty()) {
            refused = Refused(file, wrong);
            return std::nullopt;
        }
    }
    if (reader.Error().Failed()) {
        refused = FileResult::failure(reader.Error());
        return std::nullopt;
    }
    QString wrong;
    const std::optional<ContentPlace> place = ContentPlace::Of(content, receipt.Folder());
    if (!parser.Headed())
        wrong = QStringLiteral("it is empty");
    else if (receipt.folder.isEmpty())
        wrong = QStringLiteral("it names no folder");
    else if (!place)
        wrong = QStringLiteral("it names the folder %1, where the installer never puts its %2")
                    .arg(FileSupport::Quoted(receipt.Folder().IsNil() ? fs::path() : receipt.Folder().NativePath()),
                         ContentName(content));
    else if (receipt.createdAbove > place->above)
        wrong = QStringLiteral("it names folders above %1 that the installer does not make")
                    .arg(FileSupport::Quoted(receipt.Folder().NativePath()));
    if (!wrong.isEmpty()) {
        refused = Refused(file, wrong);
        return std::nullopt;
    }
    return receipt;
}

FileResult ContentReceipt::Save(Content content) const
{
    const FolderItem folderOfLog = ThemeInstallLog::Folder();
    if (folderOfLog.IsNil()) {
        FileError noHome = FileError::Own(FileAction::Write, FileProblem::NoHome);
        noHome.detail = ContentName(content);
        return FileResult::failure(noHome);
    }
    if (const FileResult made = EngineFolders::MakeFolder(folderOfLog); !made)
        return made;
    const FolderItem file = File(content);
    const bool existed = FileStamp::Of(file).kind != FileStamp::Kind::Missing;
    // The new text goes to a file beside the receipt first: a folder that
    // takes no file fails here, before the pass's journal hears of a write.
    FileResult opened;
    std::unique_ptr<TextOutputStream> out = file.CreateTextFile(opened);
    if (!out)
        return opened;
    if (const FileResult allowed = CopyEvents::BeforeWrite(file.NativePath(), existed); !allowed)
        return allowed;   // out goes unclosed: nothing replaces the receipt
    out->WriteLine(QString::fromStdString(kHeader));
    out->WriteLine(QStringLiteral("folder") + kTab + folder);
    for (const RelativePath& path : created)
        out->WriteLine(QStringLiteral("created") + kTab + QString::fromStdString(CreatedText(path)));
    for (int steps = 1; steps <= createdAbove; ++steps)
        out->WriteLine(QStringLiteral("created") + kTab + QString::fromStdString(AboveText(steps)));
    for (const Entry& entry : entries) {
        const QString path = QString::fromStdString(entry.path.Text());
        if (entry.stamp.kind == FileStamp::Kind::File)
            out->WriteLine(QStringLiteral("file%1%2%1%3%1%4").arg(kTab).arg(entry.stamp.size).arg(entry.stamp.modified).arg(path));
        else if (entry.stamp.kind == FileStamp::Kind::Link && !entry.stamp.linkTarget.contains(QLatin1Char('\n'))
                 && !entry.stamp.linkTarget.contains(QLatin1Char('\r')))
            out->WriteLine(QStringLiteral("link") + kTab + path + kTab + entry.stamp.linkTarget);
    }
    out->SetBeforeNaming([&](int fd) { return CopyEvents::NamingSynced(file.NativePath(), existed, fd); });
    FileResult closed = out->Close();
    if (closed)
        CopyEvents::FileWritten(file.NativePath());   // the journal notes it as the pass's
    return closed;
}

bool ContentReceipt::IsEmptied(Content content)
{
    const FolderItem file = File(content);
    FileResult why;
    const std::optional<QStringList> lines = file.IsNil() ? std::nullopt : ThemeInstallLog::ReadLines(file, why);
    return lines && lines->size() == 2 && lines->at(0) == QString::fromStdString(kHeader)
        && lines->at(1).startsWith(QStringLiteral("folder") + kTab);
}

void ContentReceipt::Remove(Content content)
{
    const FolderItem file = File(content);
    if (file.IsNil())
        return;
    const FileResult deleted = file.Delete();
    if (!deleted)
        qWarning("%s", qUtf8Printable(deleted.error.Text()));
}

bool ContentReceipt::SameAs(const ContentReceipt& other) const
{
    if (folder != other.folder || createdAbove != other.createdAbove || created.size() != other.created.size()
        || entries.size() != other.entries.size())
        return false;
    const auto sorted = [](std::vector<const Entry*> list) {
        std::sort(list.begin(), list.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });
        return list;
    };
    const auto pointers = [](const std::vector<Entry>& list) {
        std::vector<const Entry*> out;
        out.reserve(list.size());
        for (const Entry& entry : list)
            out.push_back(&entry);
        return out;
    };
    const std::vector<const Entry*> mine = sorted(pointers(entries)), theirs = sorted(pointers(other.entries));
    for (size_t i = 0; i < mine.size(); ++i) {
        if (mine[i]->path != theirs[i]->path || !mine[i]->stamp.Matches(theirs[i]->stamp))
            return false;
    }
    std::vector<RelativePath> a = created, b = other.created;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

FolderItem ContentReceipt::Folder() const
{
    return GetFolderItem(folder, 0);
}

void ReceiptRecorder::FolderCreated(const fs::path& folder)
{
    m_created.insert(folder.lexically_normal());
}

void ReceiptRecorder::FileWritten(const fs::path& target, const FileStamp& stamp)
{
    Note(target, stamp);
}

void ReceiptRecorder::FileUnchanged(const fs::path& target, const FileStamp& stamp)
{
    Note(target, stamp);
}

void ReceiptRecorder::Note(const fs::path& file, const FileStamp& stamp)
{
    const std::string& path = file.native();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    m_files[path.substr(0, slash)].push_back(Noted{path.substr(slash + 1), stamp});
}

namespace {

// A folder's path as the receipts compare it: normal, no slash at its end.
std::string FolderKey(const fs::path& folder)
{
    std::string key = folder.lexically_normal().native();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

} // namespace

std::vector<ContentReceipt::Entry> ReceiptRecorder::EntriesBelow(const fs::path& root) const
{
    std::vector<ContentReceipt::Entry> entries;
    const std::string top = FolderKey(root);
    for (const auto& [noted, names] : m_files) {
        const std::string folder = FolderKey(noted);
        // The folder's place below root, or no place when it is not there.
        std::optional<RelativePath> place;
        if (folder == top)
            place = RelativePath();
        else if (folder.size() > top.size() && folder.compare(0, top.size(), top) == 0 && folder[top.size()] == '/')
            place = RelativePath::Parse(std::string_view(folder).substr(top.size() + 1));
        if (!place)
            continue;
        // Told twice, a name counts as told last.
        std::vector<const Noted*> latest;
        latest.reserve(names.size());
        for (const Noted& noted : names)
            latest.push_back(&noted);
        std::stable_sort(latest.begin(), latest.end(), [](const Noted* a, const Noted* b) { return a->name < b->name; });
        std::optional<OpenFolder> open;   // only for files told without a stamp
        for (size_t i = 0; i < latest.size(); ++i) {
            const Noted& noted = *latest[i];
            if (i + 1 < latest.size() && latest[i + 1]->name == noted.name)
                continue;
            // A name no receipt line can carry (a newline in it, say) is left out.
            if (!RelativePath::IsPlainName(noted.name))
                continue;
            FileStamp stamp = noted.stamp;
            if (stamp.kind != FileStamp::Kind::File) {
                if (!open)
                    open.emplace(OpenFolder::Open(folder));
                stamp = FileStamp::At(*open, noted.name);
            }
            if (stamp.kind == FileStamp::Kind::File || stamp.kind == FileStamp::Kind::Link)
                entries.push_back({place->Child(noted.name), std::move(stamp), {}});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const ContentReceipt::Entry& a, const ContentReceipt::Entry& b) { return a.path < b.path; });
    return entries;
}

FileResult ReceiptRecorder::Commit(Content content, const FolderItem& folder) const
{
    if (folder.IsNil())
        return FileResult::success();
    const fs::path root = folder.NativePath().lexically_normal();
    auto relative = [&root](const fs::path& path) {
        return path.lexically_normal().lexically_relative(root).generic_string();
    };
    ContentReceipt receipt;
    receipt.folder = folder.AbsolutePath();
    receipt.entries = EntriesBelow(root);
    if (receipt.entries.empty())
        return FileResult::success();
    const size_t ours = receipt.entries.size();
    const auto noted = [&receipt, ours](const RelativePath& path) {
        const auto end = receipt.entries.begin() + ptrdiff_t(ours);
        const auto at = std::lower_bound(receipt.entries.begin(), end, path,
                                         [](const ContentReceipt::Entry& e, const RelativePath& p) { return e.path < p; });
        return at != end && at->path == path;
    };
    std::set<RelativePath> created;
    for (const fs::path& folderMade : m_created) {
        const std::string text = relative(folderMade);
        if (const int steps = StepsUp(text))
            receipt.createdAbove = std::max(receipt.createdAbove, steps);
        else if (const std::optional<RelativePath> path = text == "." ? RelativePath() : RelativePath::Parse(text))
            created.insert(*path);
    }

    // The same folder as before: what the earlier install wrote is still ours.
    FileResult refused;
    const std::optional<ContentReceipt> previous = ContentReceipt::Load(content, refused);
    if (!refused)
        Warn(refused.error.Text() + QStringLiteral("; a new one replaces it"));
    if (previous && SameFolder(previous->Folder(), receipt.Folder())) {
        for (const ContentReceipt::Entry& entry : previous->entries)
            if (!noted(entry.path))
                receipt.entries.push_back(entry);
        created.insert(previous->created.begin(), previous->created.end());
        receipt.createdAbove = std::max(receipt.createdAbove, previous->createdAbove);
    }
    receipt.created.assign(created.begin(), created.end());
    // Folders above the installer's own chain (the volume's Library made by
    // somebody else during the pass, say) are not the installation's.
    const std::optional<ContentPlace> place = ContentPlace::Of(content, folder);
    receipt.createdAbove = place ? std::min(receipt.createdAbove, place->above) : 0;
    // A run over an install that found everything in place leaves its
    // receipt as it is: nothing new to keep, and nothing to write or sync.
    if (previous && receipt.SameAs(*previous))
        return FileResult::success();
    return receipt.Save(content);
}
