/*
 * Checks each installed content kind against its receipt and collects what differs. Run first
 * writes the machine into the shared install state and reports a leftover pass record as Pending.
 * It then loads the receipt for each of the three content kinds and walks its entries in order.
 * Each entry's stamp is read through an OpenFolder handle that is reopened only when the entry's
 * folder index changes, so consecutive entries of one folder share one open folder. Every entry is
 * passed to the optional visitor, and any finding is also appended to the result.
 */
#include "ReceiptCheck.h"
#include "CdParts.h"
#include "EngineFolders.h"
#include "FileStamp.h"
#include "OpenFolder.h"
#include "PassJournalFile.h"

#include <cstdint>
#include <optional>
#include <system_error>

namespace {

QString PathText(const FolderItem& item)
{
    return QString::fromStdString(item.NativePath().string());
}

// Gives the CD part under which Run looks up an entry's relative path for the byte comparison; the
// final return is reached only for a value outside the three enumerators.
CdPart CdPartOf(Content content)
{
    switch (content) {
    case Content::Themes: return CdPart::Themes;
    case Content::Backgrounds: return CdPart::KeynoteBackgrounds;
    case Content::KeynoteTemplates: return CdPart::KeynoteTemplates;
    }
    return CdPart::Themes;
}

// Words for Difference's kind-mismatch message.
const char* KindText(FileStamp::Kind kind)
{
    switch (kind) {
    case FileStamp::Kind::Missing: return "nothing";
    case FileStamp::Kind::File: return "a file";
    case FileStamp::Kind::Link: return "a link";
    case FileStamp::Kind::Folder: return "a folder";
    case FileStamp::Kind::Other: return "something else";
    }
    return "";
}

// What differs between the recorded stamp and the one found, in a few words.
QString Difference(const FileStamp& recorded, const FileStamp& now)
{
    // Goes from coarse to fine, and a kind mismatch is reported on its own, e.g. "a folder where a
    // file was recorded".
    if (recorded.kind != now.kind)
        return QStringLiteral("%1 where %2 was recorded").arg(QLatin1String(KindText(now.kind)), QLatin1String(KindText(recorded.kind)));
    if (now.kind == FileStamp::Kind::Link)
        return QStringLiteral("the link leads to %1, not %2").arg(now.linkTarget, recorded.linkTarget);
    // Same kind and not a link: the size is named when it differs, e.g. "120 bytes where 100 were
    // recorded"; otherwise the difference lies in a field this text does not name.
    if (now.size != recorded.size)
        return QStringLiteral("%1 bytes where %2 were recorded").arg(now.size).arg(recorded.size);
    return QStringLiteral("modified since it was installed");
}

// Walks path's names one Child at a time, so a/b/c gives folder.Child("a").Child("b").Child("c").
FolderItem Below(const FolderItem& folder, const RelativePath& path)
{
    FolderItem item = folder;
    for (const std::string& name : path.Names())
        item = item.Child(QString::fromStdString(name));
    return item;
}

} // namespace

ReceiptCheck ReceiptCheck::Run(const RoadMachine& machine, bool contents, const Visit& visit)
{
    machine.Record();
    ReceiptCheck check;
    std::error_code error;
    // Only the record's existence is tested; the error_code form of exists does not throw and
    // returns false on error, so an unreadable location counts as no pending pass.
    const std::filesystem::path record = PassJournalFile::RecordIn(PassJournalFile::InstallerFolder());
    if (std::filesystem::exists(record, error))
        check.findings.push_back({ReceiptFinding::State::Pending, QString::fromStdString(record.string()),
                                  QStringLiteral("an installation was interrupted; the next installer run completes "
                                                 "or undoes it")});
    for (const Content content : {Content::Themes, Content::Backgrounds, Content::KeynoteTemplates}) {
        FileResult refused;
        const std::optional<ContentReceipt> receipt = ContentReceipt::Load(content, refused);
        if (!receipt) {
            // A load that fails with an error becomes a Refused finding; a receipt that is simply
            // absent, with no failure, is skipped without a finding.
            if (!refused)
                check.findings.push_back({ReceiptFinding::State::Refused,
                                          PathText(ContentReceipt::File(content)), refused.error.Text()});
            continue;
        }
        ++check.receipts;
        const FolderItem folder = receipt->Folder();
        const FolderItem cd = machine.Cd(CdPartOf(content));
        // The entries come folder by folder: each folder is opened once (a
        // link to it followed, as a path would be) and its entries looked at
        // in it, one lookup each instead of a walk down the whole path.
        OpenFolder open;
        // The folder index of the folder now open; it starts empty, so the first entry always
        // opens one, and a folder index seen again after another reopens it.
        std::optional<uint32_t> opened;
        for (const ContentReceipt::Entry& entry : receipt->entries) {
            ++check.checked;
            // With a nil receipt folder nothing is opened, each entry gets a default-constructed
            // stamp, and its path is shown relative to the receipt.
            if (!folder.IsNil() && opened != entry.folder) {
                const RelativePath& in = receipt->FolderOf(entry);
                // A root relative path means the receipt folder itself; otherwise the subfolder
                // below it.
                open = OpenFolder::Open(in.IsRoot() ? folder.NativePath() : folder.NativePath() / in.Text());
                opened = entry.folder;
            }
            const std::string name(receipt->NameOf(entry));
            const FileStamp recorded = receipt->StampOf(entry);
            const FileStamp now = folder.IsNil() ? FileStamp() : FileStamp::At(open, name);
            // The path is built only when a finding or the visitor needs it.
            const auto path = [&] {
                return folder.IsNil() ? QString::fromStdString(receipt->PathOf(entry).Text())
                                      : QString::fromStdString(open.PathOf(name).string());
            };
            // One finding at most per entry, in this priority: missing, stamp mismatch, then
            // (files only, when contents is set) the byte comparison against the CD.
            std::optional<ReceiptFinding> finding;
            if (now.kind == FileStamp::Kind::Missing) {
                finding = {ReceiptFinding::State::Missing, path(), QStringLiteral("not there")};
            } else if (!now.Matches(recorded)) {
                finding = {ReceiptFinding::State::Changed, path(), Difference(recorded, now)};
            } else if (contents && now.kind == FileStamp::Kind::File) {
                // A CD that lacks this part gives a nil source.
                const FolderItem source = cd.IsNil() ? FolderItem() : Below(cd, receipt->PathOf(entry));
                if (!EngineFolders::IsPresent(source))
                    finding = {ReceiptFinding::State::Changed, path(), QStringLiteral("the CD has no such file")};
                else if (!FileStamp::SameBytes(open, name, source))
                    finding = {ReceiptFinding::State::Changed, path(), QStringLiteral("its bytes differ from the CD's")};
            }
            // The visitor sees every entry, passing nullptr when the entry stands as recorded.
            if (visit)
                visit(content, finding ? finding->path : path(), finding ? &*finding : nullptr);
            if (finding)
                check.findings.push_back(*finding);
        }
    }
    return check;
}
