#include "ContentManifest.h"
#include "FileSupport.h"
#include "OpenFolder.h"

#include <cerrno>
#include <algorithm>
#include <map>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;
using FolderListing::Kind;

namespace {

Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::Link;
    return Kind::Other;
}

// The manifests of the pass that runs, by the folder asked for; null while
// none runs.
std::unique_ptr<std::map<fs::path, std::shared_ptr<const ContentManifest>>> g_kept;

// The reads ReadEarly started, each thread filling its own slot. Only the
// thread that asks for manifests touches this; the readers only their slot.
struct EarlyReads {
    std::vector<fs::path> paths;
    std::vector<std::shared_ptr<const ContentManifest>> read;
    std::vector<std::thread> readers;

    // Waits for every read to end (the process must not end with one running).
    void Join()
    {
        for (std::thread& reader : readers)
            reader.join();
        readers.clear();
    }
    void Drop()
    {
        Join();
        paths.clear();
        read.clear();
    }
    ~EarlyReads() { Join(); }
};

EarlyReads& early()
{
    static EarlyReads reads;
    return reads;
}

// The pass that runs takes what was read early, once the reads are over.
void takeEarlyReads()
{
    EarlyReads& reads = early();
    if (reads.paths.empty() || !g_kept)
        return;
    reads.Join();
    for (size_t i = 0; i < reads.paths.size(); ++i)
        g_kept->try_emplace(reads.paths[i], std::move(reads.read[i]));
    reads.Drop();
}

fs::path pathOf(const FolderItem& folder)
{
    return folder.IsNil() ? fs::path() : folder.NativePath();
}

} // namespace

class ManifestReader {
public:
    ManifestReader(ContentSize& size, int& items) : m_size(size), m_items(items) {}

    // Fills folder's items from the open folder, and its folders' below.
    void ReadFolder(const OpenFolder& open, ManifestItem& folder)
    {
        if (!open.IsOpen()) {
            folder.error = open.Error();
            return;
        }
        auto entries = open.Entries();
        if (!entries) {
            folder.error = errno;
            return;
        }
        folder.items.resize(entries->size());
        for (size_t i = 0; i < entries->size(); ++i) {
            ManifestItem& item = folder.items[i];
            item.name = std::move((*entries)[i].name);
            item.kind = (*entries)[i].kind;
            Look(open, item);
        }
    }

private:
    // Only a file needs a look of its own (its size and time); a folder's
    // or a link's kind is what the listing said, unless it did not say.
    void Look(const OpenFolder& open, ManifestItem& item)
    {
        if (item.kind == Kind::File || item.kind == Kind::Unknown) {
            struct stat st;
            const int error = open.StatOf(item.name, st);
            item.kind = error ? Kind::Other : kindOfMode(st.st_mode);
            if (item.kind == Kind::File) {
                item.size = std::uint64_t(st.st_size);
                item.allocated = std::uint64_t(st.st_blocks) * 512;
                item.modified = FileSupport::Nanoseconds(FileSupport::ModificationTime(st));
            }
        }
        switch (item.kind) {
        case Kind::Folder:
            ++m_size.folders;
            ReadFolder(open.ChildBeneath(item.name), item);
            return;
        case Kind::File:
            ++m_size.files;
            m_size.bytes += item.size;
            break;
        case Kind::Link:
            ++m_size.links;
            break;
        default:
            break;
        }
        ++m_items;
    }

    ContentSize& m_size;
    int& m_items;
};

std::shared_ptr<const ContentManifest> ContentManifest::Of(const FolderItem& folder)
{
    const fs::path path = pathOf(folder);
    if (!g_kept)
        return Read(path);
    takeEarlyReads();
    auto& kept = (*g_kept)[path];
    if (!kept)
        kept = Read(path);
    return kept;
}

void ContentManifest::ReadAhead(const std::vector<FolderItem>& folders)
{
    if (!g_kept)
        return;
    takeEarlyReads();
    std::vector<FolderItem> notKept;
    for (const FolderItem& folder : folders) {
        if (!g_kept->count(pathOf(folder)))
            notKept.push_back(folder);
    }
    ReadEarly(notKept);
    takeEarlyReads();
}

std::shared_ptr<const ContentManifest> ContentManifest::Read(const fs::path& path)
{
    auto manifest = std::make_shared<ContentManifest>();
    ManifestItem& top = manifest->m_top;
    top.name = path.filename().string();
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        top.error = path.empty() ? ENOENT : errno;
        return manifest;
    }
    top.kind = kindOfMode(st.st_mode);
    if (top.kind == Kind::File) {
        top.size = std::uint64_t(st.st_size);
        top.allocated = std::uint64_t(st.st_blocks) * 512;
        top.modified = FileSupport::Nanoseconds(FileSupport::ModificationTime(st));
        manifest->m_size.files = 1;
        manifest->m_size.bytes = top.size;
        manifest->m_items = 1;
    } else if (top.kind == Kind::Folder) {
        ManifestReader(manifest->m_size, manifest->m_items).ReadFolder(OpenFolder::Open(path), top);
    }
    return manifest;
}

void ContentManifest::ReadEarly(const std::vector<FolderItem>& folders)
{
    EarlyReads& reads = early();
    reads.Drop();
    for (const FolderItem& folder : folders) {
        const fs::path path = pathOf(folder);
        if (std::find(reads.paths.begin(), reads.paths.end(), path) == reads.paths.end())
            reads.paths.push_back(path);
    }
    reads.read.resize(reads.paths.size());
    for (size_t i = 0; i < reads.paths.size(); ++i)
        reads.readers.emplace_back([&reads, i] { reads.read[i] = Read(reads.paths[i]); });
}

void ContentManifest::BeginPass()
{
    g_kept = std::make_unique<std::map<fs::path, std::shared_ptr<const ContentManifest>>>();
}

void ContentManifest::EndPass()
{
    early().Drop();
    g_kept.reset();
}

bool ContentManifest::InPass()
{
    return g_kept != nullptr;
}
