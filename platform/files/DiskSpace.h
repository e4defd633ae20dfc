#pragma once
// Sizes of content and free room on volumes, for the checks a pass makes
// before it writes anything.
//
// A measured tree counts regular files by their byte size; what it takes on
// a volume is estimated in that volume's blocks, on the safe side: a whole
// block more per file, link and folder than the bytes themselves. Links count as a block each and are
// not followed (a link on the CD must not make the tree look larger, or
// loop). Items that cannot be read count as empty: a pass that meets them
// reports them by name.
#include "FolderItem.h"
#include <QString>
#include <cstdint>

struct ContentSize {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;   // below the measured folder, not counting it
    std::uint64_t bytes = 0;
    std::uint64_t links = 0;

    // Room the content takes at most on a volume of that block size.
    std::uint64_t OnDisk(std::uint64_t blockSize) const;
    ContentSize& operator+=(const ContentSize& other);
};

// bytes in whole blocks of that size.
std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t block);

// Everything below folder (a file: that file). Zero for nil or missing.
ContentSize MeasureContent(const FolderItem& folder);

struct VolumeSpace {
    bool known = false;            // false: nothing on the way up exists or statvfs failed
    std::uint64_t freeBytes = 0;   // available to this process
    std::uint64_t blockSize = 4096;
    std::uint64_t device = 0;      // tells volumes apart
    QString mountName;             // the name of the folder the volume is mounted on
};

// The volume that place is (or would be) on: the nearest existing folder on
// the way up from it.
VolumeSpace SpaceFor(const FolderItem& place);

// "N MB" in the form the installer shows sizes: megabytes of 1,048,576 bytes,
// rounded to the nearest, and never "0 MB" for content that has any bytes.
QString MegabytesText(std::uint64_t bytes);
// Whole megabytes rounded up (what content needs) and down (what is free),
// so a shortage is never shown as equal figures.
std::uint64_t MegabytesUp(std::uint64_t bytes);
std::uint64_t MegabytesDown(std::uint64_t bytes);

// "x of y KB" for content under a megabyte (rounded up, so a few bytes are
// not "0"), else "x of y MB": with a decimal below 100 MB, where a tenth is
// still worth reading.
QString AmountText(std::uint64_t done, std::uint64_t total);
