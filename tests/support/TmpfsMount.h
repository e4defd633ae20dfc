#pragma once
// A small tmpfs mounted over a folder for the lifetime of the object, for
// tests that need a real full or read-only file system. Mounting needs root:
// when it fails, Mounted() is false and Why() says why, for GTEST_SKIP.
// Whatever was in the folder is hidden while the tmpfs is over it.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>

class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& folder, const std::string& size) : m_folder(folder)
    {
        const std::string options = "size=" + size;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_why = std::string("cannot mount a tmpfs (root needed): ") + std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    // From now on every write is refused with "Read-only file system".
    bool MakeReadOnly()
    {
        return m_mounted && ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_why;
};
