#pragma once
// A real ext4 file system mounted on a folder for the object's lifetime: an
// image file made beside that folder, formatted and loop-mounted. For what
// only a real disk's file system shows: the inode numbers it hands out
// again, birth times and inode generations. Only root can mount; Mounted()
// is false otherwise (or when the tools or the kernel refuse), with the
// reason in Why(), and the test skips.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class Ext4Volume {
public:
    // formatOptions: extra mkfs.ext4 options ("-I 128": inodes too small for
    // a birth time).
    Ext4Volume(const std::filesystem::path& at, const std::string& formatOptions = {})
        : m_at(at), m_image(at.parent_path() / (at.filename().string() + ".ext4"))
    {
        if (::geteuid() != 0) {
            m_why = "mounting an ext4 image needs root";
            return;
        }
        std::filesystem::create_directories(at);
        const std::string image = Quoted(m_image.string());
        if (std::system(("truncate -s 32M " + image + " && mkfs.ext4 -q -F " + formatOptions + " " + image
                         + " >/dev/null 2>&1").c_str()) != 0) {
            m_why = "mkfs.ext4 failed or is missing";
            return;
        }
        if (std::system(("mount -o loop " + image + " " + Quoted(at.string()) + " >/dev/null 2>&1").c_str()) != 0) {
            m_why = "the loop mount was refused";
            return;
        }
        m_mounted = true;
    }
    ~Ext4Volume()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);   // the loop device goes with it (mount's autoclear)
        std::error_code ignored;
        std::filesystem::remove(m_image, ignored);
    }
    Ext4Volume(const Ext4Volume&) = delete;
    Ext4Volume& operator=(const Ext4Volume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

private:
    static std::string Quoted(const std::string& text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    std::filesystem::path m_at;
    std::filesystem::path m_image;
    bool m_mounted = false;
    std::string m_why;
};
