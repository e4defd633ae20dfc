/*
 * Builds a throwaway machine layout under a fresh temporary folder and points three environment
 * variables at it for the object's lifetime, then on destruction restores their earlier values (or
 * unsets them) and deletes the folder. The static helpers read and write files and turn a folder
 * into sorted text snapshots, so tests can compare a disk before and after as plain strings or
 * maps: Tree lists names only, Listing adds type, size, mode, modification time and a content
 * hash, and Contents maps relative paths to bytes. MakeCD fills media/Lumora with small fixed
 * files.
 */
#include "Sandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace fs = std::filesystem;

Sandbox::Sandbox()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
    // null-terminated buffer rather than handed over as a std::string's read-only c_str().
    std::string pattern = (fs::temp_directory_path() / "lumora-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // The variables are only set after every folder exists, so a throw here or from
    // create_directories leaves the environment untouched.
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("cannot make a temporary folder");
    root = fs::path(buf.data());
    volume = root / "MacHD";
    home = root / "home";
    media = root / "media";
    fs::create_directories(volume);
    fs::create_directories(home);
    fs::create_directories(media);

    const char* names[3] = {"LUMORA_VOLUME", "HOME", "LUMORA_MEDIA"};
    const fs::path* values[3] = {&volume, &home, &media};
    for (int i = 0; i < 3; ++i) {
        // The old value is copied into a string before setenv can overwrite it, and had keeps an
        // unset variable apart from one set to the empty string.
        const char* old = std::getenv(names[i]);
        m_saved[i] = {names[i], old != nullptr, old ? old : ""};
        setenv(names[i], values[i]->c_str(), 1);
    }
}

Sandbox::~Sandbox()
{
    // Variables that were unset before the Sandbox are removed again rather than left as empty
    // strings.
    for (const Saved& s : m_saved) {
        if (s.had)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
    std::error_code ec;
    // Make everything writable again so a test that removed permissions
    // does not leave its folder behind.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator never yields root itself, so its permissions are restored separately.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

// The file is truncated, so existing bytes are replaced; a failed open or write throws with the
// path.
void Sandbox::WriteFile(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string Sandbox::ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Sandbox::Tree(const fs::path& dir)
{
    std::vector<std::string> entries;
    std::error_code ec;
    // With an error code, an unreadable folder ends the walk instead of throwing; the iterator
    // does not follow links into folders by default.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Lexically: a link is listed where it stands, not where it leads.
        std::string rel = it->path().lexically_relative(dir).generic_string();
        // Links are tested first because is_directory follows the link, so a link to a folder
        // would otherwise end in "/".
        if (it->is_symlink())
            rel += "@";
        else if (it->is_directory())
            rel += "/";
        entries.push_back(rel);
    }
    // Sorting makes the text independent of the order the directory walk returns entries in.
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const auto& e : entries)
        out += e + "\n";
    return out;
}

std::string Sandbox::Listing(const fs::path& dir)
{
    std::vector<std::string> lines;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        // lstat describes a link itself; an entry that vanished mid-walk throws.
        if (::lstat(it->path().c_str(), &st) != 0)
            throw std::runtime_error("cannot look at " + it->path().string());
        std::string type = "other", content;
        if (S_ISREG(st.st_mode)) {
            type = "file";
            content = ReadFile(it->path());
        } else if (S_ISDIR(st.st_mode)) {
            type = "folder";
        } else if (S_ISLNK(st.st_mode)) {
            type = "link";
            content = fs::read_symlink(it->path()).string();
        } else if (S_ISFIFO(st.st_mode)) {
            type = "fifo";
        }
        std::ostringstream line;
        // The mode is printed in octal (a 0644 regular file shows 100644), and the modification
        // time keeps nanoseconds, so a change within the same second still alters the line;
        // folders and fifos hash the empty string.
        line << it->path().lexically_relative(dir).string() << " " << type << " size=" << st.st_size << " mode=" << std::oct
             << st.st_mode << std::dec << " mtime=" << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec
             << " hash=" << std::hash<std::string>{}(content);
        lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

std::map<std::string, std::string> Sandbox::Contents(const fs::path& dir, const std::string& leaveOut)
{
    std::map<std::string, std::string> contents;
    if (!fs::exists(dir))
        return contents;
    // No error code here: an unreadable folder throws.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), dir).string();
        // leaveOut is compared with the relative path as a whole; when it names a folder,
        // disable_recursion_pending skips everything inside it.
        if (rel == leaveOut) {
            it.disable_recursion_pending();
            continue;
        }
        // is_directory follows links, so a link to a folder is recorded as "<folder>".
        contents[rel] = it->is_directory() ? "<folder>" : ReadFile(it->path());
    }
    return contents;
}

void Sandbox::MakeCD()
{
    // WriteFile creates each subfolder, so this fills an empty media folder.
    const fs::path cd = media / "Lumora";
    WriteFile(cd / "Themes" / "Lumora Blue.kth", "theme blue\n");
    WriteFile(cd / "Themes" / "Lumora Green.kth", "theme green\n");
    WriteFile(cd / "Themes" / "Extras" / "Lumora Grey.kth", "theme grey\n");
    WriteFile(cd / "Backgrounds" / "Dawn.jpg", "jpg dawn");
    WriteFile(cd / "Backgrounds" / "Dusk.jpg", "jpg dusk");
    WriteFile(cd / "Backgrounds" / "Noon.jpg", "jpg noon");
    WriteFile(cd / "PPA" / "Lumora Toolbar.ppa", "add-in");
    WriteFile(cd / "PPA" / "Lumora Toolbar Resources" / "icons.dat", "icons");
    WriteFile(cd / "Templates" / "Lumora Report.pot", "pot report");
    WriteFile(cd / "Templates" / "Lumora Pitch.pot", "pot pitch");
    WriteFile(cd / "KeynoteTemplates" / "Lumora Report.key", "key report");
    WriteFile(cd / "KeynoteTemplates" / "Lumora Pitch.key", "key pitch");
    WriteFile(cd / "LumoraFonts" / "Lumora Sans.ttf", "ttf sans");
    WriteFile(cd / "LumoraFonts" / "Lumora Serif.ttf", "ttf serif");
    WriteFile(cd / "LumoraWebUpdater" / "Lumora Web Updater.app", "updater");
}
