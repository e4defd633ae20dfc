/*
 * Measures content and the free room on the volume a place would be on, and formats sizes for
 * display. SpaceFor walks up from the place to the nearest existing folder, asks statvfs for free
 * blocks there, then walks up again while the device number stays the same to name the mount.
 * Content size comes from the pass's ContentManifest, so it is read once per folder within a pass.
 */
#include "DiskSpace.h"
#include "ContentManifest.h"

#include <cmath>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

// The folder a mount starts at: up from path while the device stays the same.
fs::path MountPoint(fs::path path, dev_t device)
{
    for (;;) {
        const fs::path parent = path.parent_path();
        struct stat item {};
        // Stops at "/" (its parent is itself), at an unreadable parent, or where the device
        // changes.
        if (parent == path || ::stat(parent.c_str(), &item) != 0 || item.st_dev != device)
            return path;
        path = parent;
    }
}

} // namespace

std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t block)
{
    // A zero block leaves bytes as they are; otherwise 5000 bytes in 4096-byte blocks give 8192.
    return block == 0 ? bytes : (bytes + block - 1) / block * block;
}

std::uint64_t ContentSize::OnDisk(std::uint64_t blockSize) const
{
    // Each file rounded up wastes less than a block; counting a whole one
    // per item needs no list of the files and never comes out short.
    return RoundUp(bytes, blockSize) + (files + folders + links) * blockSize;
}

ContentSize& ContentSize::operator+=(const ContentSize& other)
{
    files += other.files;
    folders += other.folders;
    bytes += other.bytes;
    links += other.links;
    return *this;
}

ContentSize MeasureContent(const FolderItem& folder)
{
    return ContentManifest::Of(folder)->Size();
}

VolumeSpace SpaceFor(const FolderItem& place)
{
    VolumeSpace space;
    if (place.IsNil())
        return space;
    fs::path path = place.NativePath();
    std::error_code error;
    while (!fs::exists(path, error)) {
        // An empty path has no relative part either, so the walk ends rather than looping.
        if (!path.has_relative_path())
            return space;
        path = path.parent_path();
    }
    struct statvfs volume {};
    struct stat item {};
    if (::statvfs(path.c_str(), &volume) != 0 || ::stat(path.c_str(), &item) != 0)
        return space;
    space.known = true;
    // f_bavail counts f_frsize blocks, the blocks free to unprivileged processes; f_bsize is the
    // fallback when it is zero.
    space.blockSize = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    space.freeBytes = std::uint64_t(volume.f_bavail) * space.blockSize;
    space.device = std::uint64_t(item.st_dev);
    const fs::path mount = MountPoint(path, item.st_dev);
    // The root mount has no filename, so it shows as "/".
    space.mountName = QString::fromStdString(mount.filename().empty() ? mount.string() : mount.filename().string());
    return space;
}

std::uint64_t MegabytesUp(std::uint64_t bytes) { return (bytes + kMegabyte - 1) / kMegabyte; }
std::uint64_t MegabytesDown(std::uint64_t bytes) { return bytes / kMegabyte; }

QString MegabytesText(std::uint64_t bytes)
{
    // Rounds to nearest: 524288 bytes give 1 MB, 100 bytes give 0, raised to 1 below.
    std::uint64_t megabytes = (bytes + kMegabyte / 2) / kMegabyte;
    if (megabytes == 0 && bytes > 0)
        megabytes = 1;
    return QStringLiteral("%1 MB").arg(megabytes);
}

QString AmountText(std::uint64_t done, std::uint64_t total)
{
    constexpr std::uint64_t kKilobyte = 1024;
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    if (total < kMegabyte) {
        auto kb = [](std::uint64_t b) { return QString::number((b + kKilobyte - 1) / kKilobyte); };
        return QStringLiteral("%1 of %2 KB").arg(kb(done), kb(total));
    }
    auto mb = [total](std::uint64_t b) {
        const double megabytes = double(b) / double(kMegabyte);
        // Below 100 MB one decimal shows (1572864 bytes read "1.5"); from 100 MB on, whole
        // megabytes.
        return total < 100 * kMegabyte ? QString::number(megabytes, 'f', 1) : QString::number(std::llround(megabytes));
    };
    return QStringLiteral("%1 of %2 MB").arg(mb(done), mb(total));
}
