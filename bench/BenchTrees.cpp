/*
 * Generates benchmark trees of pseudo-random files, compares a copy with its source, and reads a
 * tree through to bring it into memory. MakeTree writes every file in chunks through one shared
 * buffer and seeds each chunk on its own. CompareTrees checks the two listings for names, kinds
 * and sizes first, and compares bytes only after that.
 */
#include "BenchTrees.h"
#include "FileStamp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One MiB is the largest buffer used for writing or reading a tree.
constexpr std::size_t kChunk = 1 << 20;

[[noreturn]] void fail(const std::string& what, const fs::path& file)
{
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

// Fills buf with bytes that depend on seed, cheaply (xorshift64).
void fill(std::vector<char>& buf, std::uint64_t seed)
{
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i + 8 <= buf.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(buf.data() + i, &x, 8);
    }
}

void writeFile(const fs::path& file, std::uint64_t bytes, std::uint64_t seed, std::vector<char>& buf)
{
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create", file);
    std::uint64_t left = bytes;
    std::uint64_t chunkNo = 0;
    while (left > 0) {
        // Each chunk's seed mixes the file's seed with the chunk number: file 3, chunk 2 gets
        // 3*4096+2 = 12290.
        fill(buf, seed * 4096 + chunkNo++);
        // The last chunk may be short. A 150,000,000-byte file with a 1 MiB buffer writes 143 full
        // chunks and then 53,632 bytes.
        std::size_t n = std::size_t(std::min<std::uint64_t>(left, buf.size()));
        // A short write also counts as failure, and the descriptor is closed before fail throws.
        if (::write(fd, buf.data(), n) != ssize_t(n)) {
            ::close(fd);
            fail("cannot write", file);
        }
        left -= n;
    }
    if (::close(fd) != 0)
        fail("cannot close", file);
}

std::string fileName(int index)
{
    char name[32];
    // Zero padding keeps names in index order up to 99999: index 7 gives file00007.dat.
    std::snprintf(name, sizeof name, "file%05d.dat", index);
    return name;
}

// Relative path -> size for files, -1 for folders.
std::map<std::string, std::int64_t> listing(const fs::path& root)
{
    std::map<std::string, std::int64_t> items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(entry.path(), root).string();
        // Folders map to -1, so a folder standing where a file was expected shows up as a size
        // mismatch.
        items[rel] = entry.is_directory() ? -1 : std::int64_t(entry.file_size());
    }
    return items;
}

} // namespace

void MakeTree(const fs::path& root, const TreeShape& shape)
{
    // The buffer is never larger than one file, so a tree of 4 KiB files uses a 4 KiB buffer.
    std::vector<char> buf(std::min<std::uint64_t>(kChunk, shape.fileBytes));
    fs::create_directory(root);
    // fileNo counts across the whole tree and starts at 1, so every file gets a seed of its own.
    int fileNo = 0;
    if (shape.folders == 0) {
        for (int i = 0; i < shape.filesPerFolder; ++i)
            writeFile(root / fileName(i), shape.fileBytes, std::uint64_t(++fileNo), buf);
        return;
    }
    for (int f = 0; f < shape.folders; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "folder%03d", f);
        // Files sit one level down in each folder, as in folder007/content/file00000.dat.
        fs::path sub = root / name / "content";
        fs::create_directories(sub);
        for (int i = 0; i < shape.filesPerFolder; ++i)
            writeFile(sub / fileName(i), shape.fileBytes, std::uint64_t(++fileNo), buf);
    }
}

std::string CompareTrees(const fs::path& expected, const fs::path& actual)
{
    if (!fs::is_directory(actual))
        return actual.string() + " is not a folder";
    auto want = listing(expected);
    auto got = listing(actual);
    // Missing entries are checked first, then extra ones, then bytes, so the cheap listing checks
    // decide before any file is read. The first difference found is returned.
    for (const auto& [rel, size] : want) {
        auto it = got.find(rel);
        if (it == got.end())
            return rel + " is missing from the copy";
        if (it->second != size)
            return rel + " has the wrong size or kind in the copy";
    }
    for (const auto& [rel, size] : got) {
        if (!want.count(rel))
            return rel + " is in the copy but not in the source";
    }
    for (const auto& [rel, size] : want) {
        // Only files (size >= 0) are compared byte for byte; the listings already matched, so both
        // paths exist.
        if (size >= 0 && !FileStamp::SameBytes(FolderItem(expected / rel), FolderItem(actual / rel)))
            return rel + " differs from its source";
    }
    return {};
}

void ReadTree(const fs::path& root)
{
    std::vector<char> buf(kChunk);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail("cannot open", entry.path());
        // The bytes read are discarded. The loop stops at end of file, or at the first read that
        // returns 0 or less.
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    }
}
