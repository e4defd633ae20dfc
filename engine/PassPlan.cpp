/*
 * Estimates, before anything is written, how much a pass will write on each volume, and reports
 * the first volume that lacks the room. Add measures each step's source when the step is recorded.
 * VolumeNeeds groups the steps by the device of their destination's volume and sums StepWrites for
 * each. StepWrites walks the source's manifest through ToWrite, comparing it with what already
 * stands at the destination. SpaceShortage adds kMargin to each total and checks it against that
 * volume's free bytes.
 */
#include "PassPlan.h"
#include "ContentManifest.h"
#include "FileCopy.h"
#include "OpenFolder.h"

#include <algorithm>

namespace {

using Kind = FolderListing::Kind;

// What copying item into folder (not open: where nothing stands yet) writes.
std::uint64_t ToWrite(const ManifestItem& item, const OpenFolder& folder, std::uint64_t block)
{
    switch (item.kind) {
    case Kind::File:
        // A file found the same at its place costs nothing; when folder is not open, nothing is
        // compared and the file counts in full.
        if (folder.IsOpen()
            && FileCopy::Compare(item.size, item.modified, item.name, folder) == FileCopy::Match::Same)
            return 0;
        // The smaller of size and allocated is rounded up to blocks and one block is added. For
        // example, with 4096-byte blocks, a 10000-byte file allocated 12288 bytes counts 12288 +
        // 4096 = 16384.
        return RoundUp(std::min(item.size, item.allocated), block) + block;
    case Kind::Folder: {
        // A subfolder that does not exist yet costs a block, and its children are compared against
        // nothing, so every file below it counts in full.
        const OpenFolder inside = folder.IsOpen() ? folder.ChildBeneath(item.name) : OpenFolder();
        std::uint64_t bytes = inside.IsOpen() ? 0 : block;
        for (const ManifestItem& child : item.items)
            bytes += ToWrite(child, inside, block);
        return bytes;
    }
    case Kind::Link:
        // A link counts one block; any other kind counts nothing.
        return block;
    default:
        return 0;
    }
}

std::uint64_t StepWrites(const PlannedStep& step, std::uint64_t block)
{
    const std::shared_ptr<const ContentManifest> manifest = ContentManifest::Of(step.source);
    const ManifestItem& top = manifest->Top();
    const OpenFolder destination = OpenFolder::Open(step.destination.NativePath());
    // When the source goes in under its own name, or its top item is not a folder, the whole top
    // item is costed as placed into the destination. Otherwise the folder's content goes straight
    // into the destination, which costs a block only when it does not exist yet.
    if (step.itself || top.kind != Kind::Folder)
        return ToWrite(top, destination, block);
    std::uint64_t bytes = destination.IsOpen() ? 0 : block;
    for (const ManifestItem& item : top.items)
        bytes += ToWrite(item, destination, block);
    return bytes;
}

} // namespace

void PassPlan::Add(const FolderItem& source, const FolderItem& destination, bool shown, bool itself)
{
    m_steps.push_back({source, destination, MeasureContent(source), shown, itself});
}

std::vector<PlannedStep> PassPlan::ShownSteps() const
{
    std::vector<PlannedStep> shown;
    for (const PlannedStep& step : m_steps)
        if (step.shown)
            shown.push_back(step);
    return shown;
}

std::vector<VolumeNeed> PassPlan::VolumeNeeds() const
{
    std::vector<VolumeNeed> needs;   // in the order the steps first reach each volume
    for (const PlannedStep& step : m_steps) {
        // Steps with no destination, or with nothing measured to copy, add nothing and add no
        // volume.
        if (step.destination.IsNil() || step.size.files + step.size.folders + step.size.links == 0)
            continue;
        const VolumeSpace space = SpaceFor(step.destination);
        if (!space.known)
            continue;   // nowhere to write: the step itself reports that
        // Steps whose destinations share a device add to one entry, so their writes are checked
        // together against that volume's free space.
        auto it = std::find_if(needs.begin(), needs.end(),
                               [&space](const VolumeNeed& need) { return need.space.device == space.device; });
        if (it == needs.end())
            it = needs.insert(needs.end(), VolumeNeed{space, 0});
        it->bytes += StepWrites(step, space.blockSize);
    }
    return needs;
}

QString PassPlan::SpaceShortage(const FolderItem& systemVolume) const
{
    const VolumeSpace system = SpaceFor(systemVolume);
    for (const VolumeNeed& need : VolumeNeeds()) {
        const std::uint64_t device = need.space.device;
        const std::uint64_t wanted = need.bytes + kMargin;
        // With 3 MB needed, the 1 MB margin brings the total to 4 MB; against 2 MB free that
        // volume is short, its message is returned and later volumes are not checked.
        if (wanted <= need.space.freeBytes)
            continue;
        // The volume goes by systemVolume's name only when its device is the one systemVolume's
        // space reports; otherwise it goes by its mount name.
        const QString name = system.known && system.device == device && !systemVolume.IsNil()
            ? systemVolume.Name() : need.space.mountName;
        return QStringLiteral("Not enough space on %1: the chosen content needs %2 MB and %3 MB is free.")
            .arg(name)
            .arg(MegabytesUp(wanted))
            .arg(MegabytesDown(need.space.freeBytes));
    }
    return {};
}
