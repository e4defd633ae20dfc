#pragma once
// Undoing a pass from its record (PassJournalFile): previous versions put
// back, the files the pass made removed, then the folders it made once
// empty, deepest first; or, for a committed record, the previous versions
// dropped. Every item is reached from its root one name at a time without
// following a link (OpenFolder::Reach), and only what the record shows to be
// the pass's own is removed.
#include "FileSupport.h"
#include "OpenFolder.h"
#include "PassJournalFile.h"
#include "PassJournalReader.h"

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace PassJournalUndo {

using PassJournalFormat::Identity;
using PassJournalReader::Parsed;

// Whether what stands now (st, born) is the item the record noted. The
// device is the one the record's root has now (devices can be numbered
// otherwise after a restart). Without a birth on either side the inode could
// have been handed out again since: the item is taken for the record's only
// when nothing has changed it since the record was last written (settled),
// with a little room for the naming that follows a line by microseconds.
struct Matcher {
    std::map<dev_t, dev_t> devices;            // as recorded -> as now
    std::int64_t settled = INT64_MAX;          // nanoseconds; INT64_MAX: in the pass's own process

    bool Is(const Identity& noted, const struct stat& st, const SystemCalls::Birth& born) const
    {
        const auto moved = devices.find(noted.dev);
        const dev_t device = moved == devices.end() ? noted.dev : moved->second;
        if (st.st_dev != device || st.st_ino != noted.ino)
            return false;
        if (noted.birth.kind != SystemCalls::Birth::Kind::None)
            return noted.birth == born;
        constexpr std::int64_t kRoom = std::int64_t(2) * 1000 * 1000 * 1000;
        return settled == INT64_MAX || FileSupport::Nanoseconds(FileSupport::ChangeTime(st)) <= settled + kRoom;
    }
};

struct Undone {
    int removed = 0;
    int putBack = 0;
    int syncError = 0;   // putting the changed folders on disk failed: the record must stay
};
// Undoes the pass of an uncommitted record; roots are its declared roots
// open (closed: not found again). Problems get a message for each item left.
Undone Undo(const Parsed& parsed, const std::vector<OpenFolder>& roots, const Matcher& matcher, QStringList& problems);

// At start-up: completes whatever a killed pass left in folder (see
// PassJournalFile::Recover).
PassJournalFile::Recovery Recover(const std::filesystem::path& folder, const std::vector<PassJournalFile::Root>& roots);

// Puts on disk the changes to the folders in touched, before the record
// that describes them goes: a record gone while its work is not on disk
// would leave that work half done for good. 0 or errno.
int SyncTouched(const std::set<std::filesystem::path>& touched);

// Puts folder's entries on disk; 0 or errno.
int SyncFolder(const std::filesystem::path& folder);

} // namespace PassJournalUndo
