// Preloaded into the installer by the test that checks what an unattended
// run loads: as the process ends, it copies the list of files mapped into
// it (/proc/self/maps, one path a line) to the file named by
// LUMORA_MAPS_LOG. A platform plugin, the widget or GUI libraries or the
// font configuration's library in that list means the run loaded them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((destructor)) void writeMaps()
{
    const char* log = std::getenv("LUMORA_MAPS_LOG");
    if (!log)
        return;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    std::FILE* out = std::fopen(log, "w");
    if (maps && out) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps)) {
            const char* path = std::strchr(line, '/');
            if (path)
                std::fputs(path, out);
        }
    }
    if (maps)
        std::fclose(maps);
    if (out)
        std::fclose(out);
}

} // namespace
