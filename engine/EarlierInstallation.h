#pragma once
// What the install log of an earlier run says is installed: Keynote themes
// and backgrounds, each with the folder it went to. The wizard's check of an
// earlier installation and the road model both read the log through here.
#include "FolderItem.h"
#include <QString>

struct EarlierInstallation {
    bool themes = false;
    FolderItem themesFolder;
    bool backgrounds = false;
    FolderItem backgroundsFolder;

    // Reads the log into this state: only the lines the log has change it,
    // a key given twice is decided by its last line, and a "no" keeps the
    // folder an earlier "yes" line named (an uninstall of the last run's
    // content must still find it). False when there is no log; a log that
    // cannot be read as ours (no plain file, too big) counts as found and
    // changes nothing, with a warning naming it.
    bool ReadLog();

    // The state a fresh start reads: false and nil, then the log.
    static EarlierInstallation Read();
};
