#include "PassPlan.h"

#include <sys/stat.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// The folder a mount starts at: up from path while the device stays the same.
QString MountName(const FolderItem& place, std::uint64_t device)
{
    fs::path path = place.NativePath();
    std::error_code error;
    while (!fs::exists(path, error) && path.has_relative_path())
        path = path.parent_path();
    for (;;) {
        const fs::path parent = path.parent_path();
        struct stat item {};
        if (parent == path || ::stat(parent.c_str(), &item) != 0 || std::uint64_t(item.st_dev) != device)
            break;
        path = parent;
    }
    const QString name = QString::fromStdString(path.filename().string());
    return name.isEmpty() ? QString::fromStdString(path.string()) : name;
}

} // namespace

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
        FolderItem place;
    };
    std::map<std::uint64_t, Need> needs;   // by device, in a stable order
    std::vector<std::uint64_t> order;
    for (const PlannedStep& step : m_steps) {
        if (step.destination.IsNil() || step.size.files + step.size.folders + step.size.links == 0)
            continue;
        const VolumeSpace space = SpaceFor(step.destination);
        if (!space.known)
            continue;   // nowhere to write: the step itself reports that
        auto [it, added] = needs.try_emplace(space.device, Need{space, 0, step.destination});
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
            ? systemVolume.Name() : MountName(need.place, device);
        return QStringLiteral("Not enough space on %1: the chosen content needs %2 MB and %3 MB is free.")
            .arg(name)
            .arg(MegabytesUp(wanted))
            .arg(MegabytesDown(need.space.freeBytes));
    }
    return {};
}
