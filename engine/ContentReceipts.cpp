#include "ContentReceipts.h"
#include "EngineFolders.h"
#include "FileSupport.h"
#include "LogFile.h"
#include "Folders.h"
#include "Global.h"
#include "ThemeInstallLog.h"
#include "OpenFolder.h"
#include "RecordReader.h"
#include "TextStreams.h"
#include "Warnings.h"

#include <QtGlobal>
#include <algorithm>
#include <numeric>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "Lumora install receipt";
const QChar kTab = QLatin1Char('\t');

// The receipts' names without ".receipt": alone, the name of a receipt
// older than receipts that named their volume; with a volume's key after a
// space, that volume's.
QString Stem(Content content)
{
    switch (content) {
    case Content::Themes: return QStringLiteral("Lumora Themes");
    case Content::Backgrounds: return QStringLiteral("Lumora Backgrounds");
    case Content::KeynoteTemplates: return QStringLiteral("Lumora KeynoteTemplates");
    }
    return {};
}

const QString kSuffix = QStringLiteral(".receipt");

// The system volume's path as a receipt keeps it: normal, no slash at its
// end; empty while the volume is not known.
std::string ThisVolume()
{
    if (Global::osVolume.IsNil())
        return {};
    std::string path = Global::osVolume.NativePath().lexically_normal().native();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The receipt's file name carries a short key of the volume's path, so it
// stays short whatever the path; the receipt holds the path itself, so a
// key two paths share is still told apart.
QString VolumeKey(const std::string& volume)
{
    return QString::fromStdString(FileSupport::ShortKey(volume));
}

FolderItem LegacyFile(Content content)
{
    const FolderItem folder = ThemeInstallLog::Folder();
    return folder.IsNil() ? FolderItem() : folder.Child(Stem(content) + kSuffix);
}

bool Exists(const FolderItem& file)
{
    return !file.IsNil() && FileStamp::Of(file).kind != FileStamp::Kind::Missing;
}

QString ShownVolume(const std::string& volume)
{
    return FileSupport::Quoted(fs::path(volume));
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
    return QStringLiteral("“%1”").arg(QString::fromStdString(LogFile::Escaped(text)));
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
        // A receipt that names its volume (its second line) writes every
        // name escaped; an older one wrote them as they were.
        if (key == "volume" && fields.size() == 2 && m_number == 2 && !fields[1].empty()) {
            m_escaped = true;
            m_receipt.volume = LogFile::Unescaped(fields[1]);
            return {};
        }
        if (key == "folder" && fields.size() == 2 && m_receipt.folder.isEmpty() && !fields[1].empty()) {
            m_receipt.folder = QString::fromStdString(Text(fields[1]));
            return {};
        }
        if (key == "created" && fields.size() == 2)
            return TakeCreated(Text(fields[1]));
        if (key == "file" && fields.size() == 4) {
            const std::optional<int64_t> size = Number(fields[1]), modified = Number(fields[2]);
            if (!size || !modified)
                return Wrong(QStringLiteral("holds a size or time that is no number"));
            return TakeEntry(Text(fields[3]), FileStamp{FileStamp::Kind::File, *size, *modified, {}});
        }
        if (key == "link" && fields.size() == 3) {
            const QString target = QString::fromStdString(Text(fields[2]));
            return TakeEntry(Text(fields[1]), FileStamp{FileStamp::Kind::Link, 0, 0, target});
        }
        return Wrong(QStringLiteral("is no line a receipt holds"));
    }

    bool Headed() const { return m_number > 0; }

private:
    QString Wrong(const QString& what) const { return QStringLiteral("line %1 %2").arg(m_number).arg(what); }
    std::string Text(std::string_view field) const { return m_escaped ? LogFile::Unescaped(field) : std::string(field); }

    QString TakeCreated(std::string_view text)
    {
        if (const int steps = StepsUp(text)) {
            m_receipt.createdAbove = std::max(m_receipt.createdAbove, steps);
            return {};
        }
        const std::optional<RelativePath> path = text == "." ? RelativePath() : RelativePath::Parse(text, false, m_escaped);
        if (!path)
            return Wrong(QStringLiteral("names %1, not a folder inside or above its folder").arg(Shown(text)));
        m_receipt.created.push_back(*path);
        return {};
    }

    QString TakeEntry(std::string_view text, FileStamp stamp)
    {
        std::optional<RelativePath> path = RelativePath::Parse(text, false, m_escaped);
        if (!path)
            return Wrong(QStringLiteral("names %1, not a path inside its folder").arg(Shown(text)));
        m_receipt.Add(path->Parent(), path->Name(), stamp);
        return {};
    }

    ContentReceipt& m_receipt;
    int m_number = 0;
    bool m_escaped = false;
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
    if (content == Content::Backgrounds && !folder.IsNil() && folder.Name() == QLatin1String("BrenwickBackgrounds")
        && !folder.Parent().IsNil())
        return ContentPlace{folder.Parent(), PathOf({folder.Name()}), 0};
    return std::nullopt;
}

FolderItem ContentReceipt::File(Content content)
{
    const FolderItem folder = ThemeInstallLog::Folder();
    const std::string volume = ThisVolume();
    if (folder.IsNil() || volume.empty())
        return LegacyFile(content);
    return folder.Child(Stem(content) + QLatin1Char(' ') + VolumeKey(volume) + kSuffix);
}

namespace {

// The receipt in file as it stands, its folder not yet checked; nullopt and
// refused set when it is no receipt. With headOnly, only its first lines,
// up to its folder: whose receipt it is.
std::optional<ContentReceipt> Parse(const FolderItem& file, FileResult& refused, bool headOnly = false)
{
    RecordReader reader(file.NativePath(), ContentReceipt::kSizeLimit);
    ContentReceipt receipt;
    ReceiptParser parser(receipt);
    while (!(headOnly && !receipt.folder.isEmpty())) {
        const std::optional<std::string> line = reader.NextLine();
        if (!line)
            break;
        if (const QString wrong = parser.Take(*line); !wrong.isEmpty()) {
            refused = Refused(file, wrong);
            return std::nullopt;
        }
    }
    if (reader.Error().Failed()) {
        refused = FileResult::failure(reader.Error());
        return std::nullopt;
    }
    if (!parser.Headed()) {
        refused = Refused(file, QStringLiteral("it is empty"));
        return std::nullopt;
    }
    return receipt;
}

// Whether a receipt read is this volume's: one naming its volume names this
// one; an older one names a folder on a volume there is here.
bool OfThisVolume(const ContentReceipt& receipt)
{
    return receipt.volume.empty() ? !receipt.Folder().IsNil() : receipt.volume == ThisVolume();
}

// Why a receipt of this volume cannot be used; empty when it can.
QString Unusable(Content content, const ContentReceipt& receipt)
{
    const std::optional<ContentPlace> place = ContentPlace::Of(content, receipt.Folder());
    if (receipt.folder.isEmpty())
        return QStringLiteral("it names no folder");
    if (!place)
        return QStringLiteral("it names the folder %1, where the installer never puts its %2")
            .arg(FileSupport::Quoted(receipt.Folder().IsNil() ? fs::path() : receipt.Folder().NativePath()),
                 ContentName(content));
    if (receipt.createdAbove > place->above)
        return QStringLiteral("it names folders above %1 that the installer does not make")
            .arg(FileSupport::Quoted(receipt.Folder().NativePath()));
    return {};
}

// The older receipt standing for this volume's: there, readable and of this
// volume.
bool LegacyStandsIn(Content content)
{
    const FolderItem legacy = LegacyFile(content);
    if (legacy == ContentReceipt::File(content) || !Exists(legacy))
        return false;
    FileResult refused;
    const std::optional<ContentReceipt> receipt = Parse(legacy, refused, true);
    return receipt && OfThisVolume(*receipt);
}

} // namespace

std::optional<ContentReceipt> ContentReceipt::Load(Content content, FileResult& refused)
{
    refused = FileResult::success();
    FolderItem file = File(content);
    if (!Exists(file)) {
        file = LegacyFile(content);
        if (!Exists(file))
            return std::nullopt;
    }
    std::optional<ContentReceipt> receipt = Parse(file, refused);
    if (!receipt)
        return std::nullopt;
    if (!OfThisVolume(*receipt)) {
        if (file == LegacyFile(content))
            return std::nullopt;   // another volume's, kept and told of by OthersKept
        refused = Refused(file, QStringLiteral("it names the volume %1, not this one (%2)")
                                    .arg(ShownVolume(receipt->volume), ShownVolume(ThisVolume())));
        return std::nullopt;
    }
    if (const QString wrong = Unusable(content, *receipt); !wrong.isEmpty()) {
        refused = Refused(file, wrong);
        return std::nullopt;
    }
    return receipt;
}

bool ContentReceipt::AnyThere(Content content)
{
    return Exists(File(content)) || Exists(LegacyFile(content)) || !OthersKept(content).isEmpty();
}

QStringList ContentReceipt::OthersKept(Content content)
{
    const FolderItem folder = ThemeInstallLog::Folder();
    if (folder.IsNil())
        return {};
    const OpenFolder open = OpenFolder::Open(folder.NativePath());
    const auto entries = open.Entries();
    if (!entries)
        return {};
    const std::string stem = Stem(content).toStdString(), suffix = kSuffix.toStdString();
    const FolderItem own = File(content);
    QStringList kept;
    for (const FolderListing::Entry& entry : *entries) {
        const std::string& name = entry.name;
        if (name.size() < stem.size() + suffix.size() || name.compare(0, stem.size(), stem) != 0
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string_view middle = std::string_view(name).substr(stem.size(), name.size() - stem.size() - suffix.size());
        if (!middle.empty() && middle.front() != ' ')
            continue;   // another content's receipt ("Lumora Themes" and "Lumora ThemesX")
        const FolderItem file = folder.Child(QString::fromStdString(name));
        if (file == own)
            continue;
        FileResult refused;
        const std::optional<ContentReceipt> receipt = Parse(file, refused, true);
        if (!receipt || OfThisVolume(*receipt))
            continue;   // this volume's older receipt, or none: Load tells of it
        const QString volume = receipt->volume.empty()
            ? QStringLiteral("the volume named “%1”").arg(receipt->folder.section(QLatin1Char(':'), 0, 0))
            : QStringLiteral("the volume %1").arg(ShownVolume(receipt->volume));
        kept << QStringLiteral("Kept %1: the receipt of the %2 installed on %3, not on this one (%4)")
                    .arg(FileSupport::Quoted(file.NativePath()), ContentName(content), volume,
                         ShownVolume(ThisVolume()));
    }
    kept.sort();
    return kept;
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
    // Every name escaped: a line holds one field each, whatever bytes the
    // names carry.
    const auto escaped = [](std::string_view text) { return QString::fromStdString(LogFile::Escaped(text)); };
    out->WriteLine(QString::fromStdString(kHeader));
    out->WriteLine(QStringLiteral("volume") + kTab + escaped(ThisVolume()));
    out->WriteLine(QStringLiteral("folder") + kTab + escaped(folder.toStdString()));
    for (const RelativePath& path : created)
        out->WriteLine(QStringLiteral("created") + kTab + escaped(CreatedText(path)));
    for (int steps = 1; steps <= createdAbove; ++steps)
        out->WriteLine(QStringLiteral("created") + kTab + QString::fromStdString(AboveText(steps)));
    // One line a file: built as bytes, as the names are.
    std::string line;
    for (const Entry& entry : entries) {
        if (entry.kind == FileStamp::Kind::File)
            line = "file\t" + std::to_string(entry.size) + '\t' + std::to_string(entry.modified) + '\t';
        else if (entry.kind == FileStamp::Kind::Link)
            line = "link\t";
        else
            continue;
        LogFile::AppendEscaped(line, PathOf(entry).Text());
        if (entry.kind == FileStamp::Kind::Link) {
            line += '\t';
            LogFile::AppendEscaped(line, std::string_view(names).substr(size_t(entry.size), size_t(entry.modified)));
        }
        out->WriteBytesLine(line);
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
    if (!lines || lines->isEmpty() || lines->at(0) != QString::fromStdString(kHeader))
        return false;
    // The heading, the volume's line (absent from an older receipt), the
    // folder's line and nothing else.
    qsizetype at = 1;
    if (at < lines->size() && lines->at(at).startsWith(QStringLiteral("volume") + kTab))
        ++at;
    return lines->size() == at + 1 && lines->at(at).startsWith(QStringLiteral("folder") + kTab);
}

void ContentReceipt::Remove(Content content)
{
    const bool legacyToo = LegacyStandsIn(content);
    for (const FolderItem& file : {File(content), legacyToo ? LegacyFile(content) : FolderItem()}) {
        if (!Exists(file))
            continue;
        const FileResult deleted = file.Delete();
        if (!deleted)
            qWarning("%s", qUtf8Printable(deleted.error.Text()));
    }
}

bool ContentReceipt::SameAs(const ContentReceipt& other) const
{
    if (volume != other.volume || folder != other.folder || createdAbove != other.createdAbove
        || created.size() != other.created.size() || entries.size() != other.entries.size())
        return false;
    ContentReceipt mine = *this, theirs = other;
    mine.Sort();
    theirs.Sort();
    for (size_t i = 0; i < mine.entries.size(); ++i) {
        const Entry &a = mine.entries[i], &b = theirs.entries[i];
        if (mine.FolderOf(a) != theirs.FolderOf(b) || mine.NameOf(a) != theirs.NameOf(b)
            || !mine.StampOf(a).Matches(theirs.StampOf(b)))
            return false;
    }
    std::vector<RelativePath> a = created, b = other.created;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

void ContentReceipt::Add(const RelativePath& in, std::string_view name, const FileStamp& stamp)
{
    const auto [at, added] = m_folderIndex.try_emplace(in, uint32_t(folders.size()));
    if (added)
        folders.push_back(in);
    Entry entry;
    entry.folder = at->second;
    entry.nameAt = uint32_t(names.size());
    entry.nameSize = uint32_t(name.size());
    entry.kind = stamp.kind;
    names.append(name);
    if (stamp.kind == FileStamp::Kind::Link) {
        const std::string target = stamp.linkTarget.toStdString();
        entry.size = int64_t(names.size());
        entry.modified = int64_t(target.size());
        names.append(target);
    } else {
        entry.size = stamp.size;
        entry.modified = stamp.modified;
    }
    entries.push_back(entry);
}

FileStamp ContentReceipt::StampOf(const Entry& entry) const
{
    if (entry.kind == FileStamp::Kind::Link)
        return FileStamp{entry.kind, 0, 0,
                         QString::fromStdString(names.substr(size_t(entry.size), size_t(entry.modified)))};
    return FileStamp{entry.kind, entry.size, entry.modified, {}};
}

FolderItem ContentReceipt::SourceOf(const Entry& entry) const
{
    if (source.empty())
        return {};
    const RelativePath& in = FolderOf(entry);
    return FolderItem((in.IsRoot() ? source : source / in.Text()) / std::string(NameOf(entry)));
}

void ContentReceipt::Sort()
{
    // The folders are put in order once; the entries then compare by their
    // folder's place and their name, without comparing folder paths again
    // and again.
    std::vector<uint32_t> order(folders.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return folders[a] < folders[b]; });
    std::vector<uint32_t> place(folders.size());
    for (size_t i = 0; i < order.size(); ++i)
        place[order[i]] = i > 0 && folders[order[i]] == folders[order[i - 1]] ? place[order[i - 1]] : uint32_t(i);
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (place[a.folder] != place[b.folder])
            return place[a.folder] < place[b.folder];
        return NameOf(a) < NameOf(b);
    });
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

void ReceiptRecorder::EntriesBelow(const fs::path& root, ContentReceipt& receipt) const
{
    const std::string top = FolderKey(root);
    for (const auto& [noted, names] : m_files) {
        const std::string folder = FolderKey(noted);
        // The folder's place below root, or no place when it is not there.
        std::optional<RelativePath> place;
        if (folder == top)
            place = RelativePath();
        else if (folder.size() > top.size() && folder.compare(0, top.size(), top) == 0 && folder[top.size()] == '/')
            place = RelativePath::Parse(std::string_view(folder).substr(top.size() + 1), false, true);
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
            if (!RelativePath::IsName(noted.name))
                continue;
            FileStamp stamp = noted.stamp;
            if (stamp.kind != FileStamp::Kind::File) {
                if (!open)
                    open.emplace(OpenFolder::Open(folder));
                stamp = FileStamp::At(*open, noted.name);
            }
            if (stamp.kind == FileStamp::Kind::File || stamp.kind == FileStamp::Kind::Link)
                receipt.Add(*place, noted.name, stamp);
        }
    }
    receipt.Sort();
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
    receipt.volume = ThisVolume();
    receipt.folder = folder.AbsolutePath();
    EntriesBelow(root, receipt);
    const size_t ours = receipt.entries.size();
    // Whether this pass noted the file name in the folder in: a search of
    // its own entries, sorted as Before sorts them.
    const auto noted = [&receipt, ours](const RelativePath& in, std::string_view name) {
        const auto end = receipt.entries.begin() + ptrdiff_t(ours);
        const auto at = std::lower_bound(receipt.entries.begin(), end, 0, [&](const ContentReceipt::Entry& e, int) {
            const RelativePath& folder = receipt.FolderOf(e);
            return folder < in || (folder == in && receipt.NameOf(e) < name);
        });
        return at != end && receipt.FolderOf(*at) == in && receipt.NameOf(*at) == name;
    };
    std::set<RelativePath> created;
    for (const fs::path& folderMade : m_created) {
        const std::string text = relative(folderMade);
        if (const int steps = StepsUp(text))
            receipt.createdAbove = std::max(receipt.createdAbove, steps);
        else if (const std::optional<RelativePath> path = text == "." ? RelativePath() : RelativePath::Parse(text, false, true))
            created.insert(*path);
    }
    // An empty content folder the pass made is the installation's too: its
    // receipt lets the uninstall take it away without the CD.
    if (receipt.entries.empty() && !created.count(RelativePath()))
        return FileResult::success();

    for (const QString& kept : ContentReceipt::OthersKept(content))
        Warn(kept);
    // The same folder as before: what the earlier install wrote is still ours.
    FileResult refused;
    const std::optional<ContentReceipt> previous = ContentReceipt::Load(content, refused);
    if (!refused)
        Warn(refused.error.Text() + QStringLiteral("; a new one replaces it"));
    if (previous && SameFolder(previous->Folder(), receipt.Folder())) {
        for (const ContentReceipt::Entry& entry : previous->entries)
            if (!noted(previous->FolderOf(entry), previous->NameOf(entry)))
                receipt.Add(previous->FolderOf(entry), previous->NameOf(entry), previous->StampOf(entry));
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
