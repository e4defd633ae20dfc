#pragma once
// A real small volume for the tests of a full disk: a tmpfs mounted on a
// folder for the object's lifetime. Only root can mount; Mounted() is false
// otherwise (or when the kernel refuses), with the reason in Why(), and the
// test skips. The filler takes space the way real files do, so statvfs
// reports exactly what a copy would find.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallVolume {
public:
    SmallVolume(const std::filesystem::path& at, const std::string& size) : m_at(at)
    {
        if (::geteuid() != 0) {
            m_why = "mounting a tmpfs needs root";
            return;
        }
        std::filesystem::create_directories(at);
        const std::string options = "size=" + size;
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_why = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    std::uint64_t FreeBytes() const
    {
        struct statvfs volume {};
        ::statvfs(m_at.c_str(), &volume);
        return std::uint64_t(volume.f_bavail) * volume.f_frsize;
    }

    // Fills the volume with one file until about bytes are left free.
    bool LeaveFree(std::uint64_t bytes, const std::string& fillerName = ".filler")
    {
        const std::uint64_t now = FreeBytes();
        if (now <= bytes)
            return true;
        const int fd = ::open((m_at / fillerName).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::posix_fallocate(fd, 0, off_t(now - bytes)) == 0;
        ::close(fd);
        return ok;
    }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
    std::string m_why;
};
