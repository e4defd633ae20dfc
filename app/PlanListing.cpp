/*
 * Works out, without writing anything, what running a plan would do, and hands each item to the
 * Visit callback in the order the run would reach it. Walk sends each copying step through
 * WalkCopy, which reads the source's ContentManifest and compares each item against the disk.
 * Removal steps are only gathered by their content kind. Once every step is seen, one ReceiptCheck
 * pass reports the recorded paths of those kinds as deleted or kept.
 */
#include "PlanListing.h"
#include "ContentManifest.h"
#include "FileStamp.h"
#include "ReceiptCheck.h"

namespace fs = std::filesystem;

namespace PlanListing {

namespace {

QString PathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The folders above and at destination that do not exist yet, outermost
// first: the run makes them.
void MissingFolders(const FolderItem& destination, const Visit& visit)
{
    // Climbs from destination through its parents and stops at the first folder that exists or at
    // a nil parent. For /a/b/c where only /a exists, missing holds c then b, and the reverse loop
    // visits b before c.
    std::vector<fs::path> missing;
    for (FolderItem folder = destination; !folder.IsNil() && !folder.Exists(); folder = folder.Parent())
        missing.push_back(folder.NativePath());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        visit(Verdict::MakeFolder, PathText(*it), {});
}

void WalkItem(const ManifestItem& item, const fs::path& target, const Visit& visit)
{
    if (item.kind == FolderListing::Kind::Folder) {
        std::error_code error;
        // symlink_status does not follow links, so a link standing where a folder belongs is
        // reported as a folder to make. The children are walked either way.
        if (!fs::is_directory(fs::symlink_status(target, error)))
            visit(Verdict::MakeFolder, PathText(target), {});
        for (const ManifestItem& child : item.items)
            WalkItem(child, target / child.name, visit);
        return;
    }
    const FileStamp now = FileStamp::Of(FolderItem(target));
    // A file counts as unchanged only when both sides are plain files and both size and modified
    // time match. Anything else already at the target, a folder included, is reported as replaced.
    if (now.kind == FileStamp::Kind::Missing)
        visit(Verdict::New, PathText(target), {});
    else if (item.kind == FolderListing::Kind::File && now.kind == FileStamp::Kind::File
             && now.size == std::int64_t(item.size) && now.modified == item.modified)
        visit(Verdict::Unchanged, PathText(target), {});
    else
        visit(Verdict::Replace, PathText(target), {});
}

// A copying step: the source's items into the destination (the web
// updater: the source folder itself into it).
void WalkCopy(const RoadStep& step, const Visit& visit)
{
    // A nil or absent source, or a nil destination, contributes nothing to the listing.
    if (step.source.IsNil() || step.destination.IsNil() || !step.source.Exists())
        return;
    MissingFolders(step.destination, visit);
    const std::shared_ptr<const ContentManifest> manifest = ContentManifest::Of(step.source);
    const ManifestItem& top = manifest->Top();
    if (step.kind == RoadStepKind::WebUpdater) {
        // The web updater's source folder keeps its own name under the destination, so the walk
        // starts at the manifest's top item rather than its children.
        WalkItem(top, step.destination.NativePath() / step.source.NativePath().filename(), visit);
        return;
    }
    for (const ManifestItem& child : top.items)
        WalkItem(child, step.destination.NativePath() / child.name, visit);
}

// Any kind not matched below, RemoveThemes included, maps to Themes.
Content ContentOf(RoadStepKind kind)
{
    switch (kind) {
    case RoadStepKind::RemoveBackgrounds: return Content::Backgrounds;
    case RoadStepKind::RemoveKeynoteTemplates: return Content::KeynoteTemplates;
    default: return Content::Themes;
    }
}

} // namespace

QString Word(Verdict verdict)
{
    switch (verdict) {
    case Verdict::MakeFolder: return QStringLiteral("make folder");
    case Verdict::New: return QStringLiteral("new");
    case Verdict::Replace: return QStringLiteral("replace");
    case Verdict::Unchanged: return QStringLiteral("unchanged");
    case Verdict::Delete: return QStringLiteral("delete");
    case Verdict::Keep: return QStringLiteral("keep");
    }
    // Reached only for a value outside the enum's six cases, which yields an empty word.
    return {};
}

void Walk(const RoadPlan& plan, const Visit& visit)
{
    std::vector<Content> removed;
    for (const RoadStep& step : plan.Steps()) {
        // Relies on the enum's order: every kind from RemoveThemes onward is a removal, and every
        // kind before it is a copy.
        if (step.kind >= RoadStepKind::RemoveThemes)
            removed.push_back(ContentOf(step.kind));
        else
            WalkCopy(step, visit);
    }
    if (removed.empty())
        return;
    // What an uninstall deletes is what the receipts list and still stands
    // as recorded; anything else stays.
    ReceiptCheck::Run(plan.Machine(), false, [&](Content content, const QString& path, const ReceiptFinding* finding) {
        // Receipt entries for content this plan does not remove are skipped. Findings in a state
        // other than Changed are not listed at all.
        if (std::find(removed.begin(), removed.end(), content) == removed.end())
            return;
        if (!finding)
            visit(Verdict::Delete, path, {});
        else if (finding->state == ReceiptFinding::State::Changed)
            visit(Verdict::Keep, path, finding->why);
    });
}

} // namespace PlanListing
