#pragma once
// One failure of the file system, as the system call reported it: what was
// being done, the system's error number and the item concerned. It travels
// as this value from the call up to whoever shows it (a page, stderr, the
// run record), which turns it into text with Text(); tests look at the
// action and the number, never at the words.
#include <QString>
#include <filesystem>
#include <string>

enum class FileAction {
    None,
    Open,           // a file or folder to read or look into
    Read,
    Write,
    CreateFolder,
    Link,           // putting a new file under its name
    SetAside,       // keeping a replaced file under a hidden name
    PutBack,        // returning it to its name
    Delete,
    Stat,
    Sync,           // putting data on disk
    Lock,
};

struct FileError {
    FileAction action = FileAction::None;
    int code = 0;                  // errno; 0 while nothing failed
    std::filesystem::path path;    // the item, as a person would look for it
    QString detail;                // said after the reason, when there is more to say

    bool Failed() const { return code != 0; }
    // "Cannot delete “/v/Applications/Lumora/a.jpg”: Permission denied".
    QString Text() const;
};
