#include "PassPlan.h"

#include <algorithm>

void PassPlan::Add(const FolderItem& source, const FolderItem& destination, bool shown)
{
    m_steps.push_back({source, destination, MeasureContent(source), shown});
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
        if (step.destination.IsNil() || step.size.files + step.size.folders + step.size.links == 0)
            continue;
        const VolumeSpace space = SpaceFor(step.destination);
        if (!space.known)
            continue;   // nowhere to write: the step itself reports that
        auto it = std::find_if(needs.begin(), needs.end(),
                               [&space](const VolumeNeed& need) { return need.space.device == space.device; });
        if (it == needs.end())
            it = needs.insert(needs.end(), VolumeNeed{space, 0});
        it->bytes += step.size.OnDisk(space.blockSize);
    }
    return needs;
}

QString PassPlan::SpaceShortage(const FolderItem& systemVolume) const
{
    const VolumeSpace system = SpaceFor(systemVolume);
    for (const VolumeNeed& need : VolumeNeeds()) {
        const std::uint64_t device = need.space.device;
        const std::uint64_t wanted = need.bytes + kMargin;
        if (wanted <= need.space.freeBytes)
            continue;
        const QString name = system.known && system.device == device && !systemVolume.IsNil()
            ? systemVolume.Name() : need.space.mountName;
        return QStringLiteral("Not enough space on %1: the chosen content needs %2 MB and %3 MB is free.")
            .arg(name)
            .arg(MegabytesUp(wanted))
            .arg(MegabytesDown(need.space.freeBytes));
    }
    return {};
}
