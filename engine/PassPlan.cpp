#include "PassPlan.h"

#include <map>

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

QString PassPlan::SpaceShortage(const FolderItem& systemVolume) const
{
    struct Need {
        VolumeSpace space;
        std::uint64_t bytes = 0;
    };
    std::map<std::uint64_t, Need> needs;   // by device, in a stable order
    std::vector<std::uint64_t> order;
    for (const PlannedStep& step : m_steps) {
        if (step.destination.IsNil() || step.size.files + step.size.folders + step.size.links == 0)
            continue;
        const VolumeSpace space = SpaceFor(step.destination);
        if (!space.known)
            continue;   // nowhere to write: the step itself reports that
        auto [it, added] = needs.try_emplace(space.device, Need{space, 0});
        if (added)
            order.push_back(space.device);
        it->second.bytes += step.size.OnDisk(space.blockSize);
    }
    const VolumeSpace system = SpaceFor(systemVolume);
    for (std::uint64_t device : order) {
        const Need& need = needs[device];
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
