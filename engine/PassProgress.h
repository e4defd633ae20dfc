#pragma once
// How far the running step of a pass is, in the terms of its progress bar: a
// Maximum (the files the step will go through) and a Value that moves one
// file at a time; and the bytes of the files gone through (copied, or found
// already in place), as the source's manifest read them, counted up for as
// long as the object lives (a reader takes differences). The engine writes
// it on the thread that runs the pass; the page copies it to its bar on a
// timer, and so never waits on the engine nor the engine on the window.
// Each figure is atomic by itself: a reader may see the next file's Value
// with the Maximum of before, which a bar clamps.
//
// Bytes are added as a file's data is written, chunk by chunk, so a big
// file moves them while it is copied; and the file whose data is being
// written is named from its first byte (File, with a count of the files
// begun, so a reader can tell a name of its own step from an older one).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class PassProgress {
public:
    int Value() const { return m_value.load(std::memory_order_relaxed); }
    void SetValue(int value) { m_value.store(value, std::memory_order_relaxed); }
    int Maximum() const { return m_maximum.load(std::memory_order_relaxed); }
    void SetMaximum(int maximum) { m_maximum.store(maximum, std::memory_order_relaxed); }
    std::uint64_t Bytes() const { return m_bytes.load(std::memory_order_relaxed); }
    void AddBytes(std::uint64_t bytes) { m_bytes.fetch_add(bytes, std::memory_order_relaxed); }

    // A file whose data is being written, from its first byte until EndFile
    // with what BeginFile gave. Several may be in flight at once (the copy's
    // workers); File names the one begun first among them, the one that
    // has taken longest so far (a big file stays named while small ones pass
    // by beside it), or the last one begun once none is in flight.
    std::uint64_t BeginFile(std::string name)
    {
        std::lock_guard lock(m_fileLock);
        ++m_filesBegun;
        m_inFlight.push_back({m_filesBegun, name});
        m_file = std::move(name);
        return m_filesBegun;
    }
    void EndFile(std::uint64_t begun)
    {
        std::lock_guard lock(m_fileLock);
        std::erase_if(m_inFlight, [begun](const InFlight& f) { return f.begun == begun; });
    }
    std::string File() const
    {
        std::lock_guard lock(m_fileLock);
        return m_inFlight.empty() ? m_file : m_inFlight.front().name;
    }
    std::uint64_t FilesBegun() const
    {
        std::lock_guard lock(m_fileLock);
        return m_filesBegun;
    }

private:
    std::atomic<int> m_value{0};
    std::atomic<int> m_maximum{100};
    std::atomic<std::uint64_t> m_bytes{0};
    struct InFlight {
        std::uint64_t begun;
        std::string name;
    };
    mutable std::mutex m_fileLock;   // over m_file, m_inFlight and m_filesBegun
    std::string m_file;              // the last one begun
    std::vector<InFlight> m_inFlight;   // in the order begun
    std::uint64_t m_filesBegun = 0;
};
