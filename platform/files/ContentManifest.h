#pragma once
// A source folder's content (one of the CD's folders), read once: one
// listing per folder and one look per file, links not followed, held as
// names below the folder. What a pass asks of its sources (sizes for the
// space check, the totals of the progress line, the journal's plan, what
// the copy walks) is answered from it, so a pass lists each CD folder once
// and all its parts see the same content: an item that appears on the CD
// after the plan was made is neither planned nor copied, one that goes is
// reported by the copy that cannot open it.
//
// Between BeginPass and EndPass, Of() keeps each manifest it reads and hands
// it out again; outside a pass every call reads afresh. One thread at a time
// asks: the window's before the pass (the size labels, the space check),
// then the pass's own while the window's waits for it.
#include "DiskSpace.h"
#include "FolderItem.h"
#include "FolderListing.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct ManifestItem {
    std::string name;
    FolderListing::Kind kind = FolderListing::Kind::Other;   // never Unknown
    std::uint64_t size = 0;           // a file's bytes
    std::uint64_t allocated = 0;      // what they take on the CD: a sparse file's holes take nothing
    std::int64_t modified = 0;        // a file's modification time, in nanoseconds
    int error = 0;                    // a folder that could not be read: errno
    std::vector<ManifestItem> items;  // a folder's, sorted by name
};

class ContentManifest {
public:
    // The content of folder (a link there leads to what it points at, as
    // the copy's own open does); for a file, that file alone.
    static std::shared_ptr<const ContentManifest> Of(const FolderItem& folder);

    // The folder (or file) itself; a folder that could not be read holds
    // nothing and says why in error. Missing or nil: Kind Other, error set.
    const ManifestItem& Top() const { return m_top; }
    // Regular files by their bytes, folders below the top, links; items
    // that could not be read count as empty.
    const ContentSize& Size() const { return m_size; }
    // Every item but folders, at any depth: what a copy steps once each.
    int Items() const { return m_items; }

    // In a pass: reads those of folders it does not keep yet all at once,
    // each on a thread of its own (they are separate trees; a listing and a
    // look per file is mostly the system's work, which takes two cores), and
    // keeps them. Outside a pass nothing would keep them: it does nothing.
    static void ReadAhead(const std::vector<FolderItem>& folders);

    // For a run that goes straight to its pass (the unattended mode): reads
    // folders on threads of their own while the program gets its window
    // ready. The next pass to begin takes each of them when it first needs a
    // manifest, waiting for the reads to end, instead of reading them again;
    // what it does not take is dropped when it ends. The window's runs do
    // not read early: a person may take minutes to reach the pass, and the
    // pass must see the CD as it is then.
    static void ReadEarly(const std::vector<FolderItem>& folders);

    // A pass begins before it first reads its sources, and ends once it
    // is over; a pass begun again forgets what it kept.
    static void BeginPass();
    static void EndPass();
    static bool InPass();

private:
    static std::shared_ptr<const ContentManifest> Read(const std::filesystem::path& folder);

    ManifestItem m_top;
    ContentSize m_size;
    int m_items = 0;
};
