#pragma once
// The one table of what the installation CD holds: each content part, the
// folder of the CD's "Lumora" folder it is read from, and the shared install
// state that records it. The wizard's CD check and the road model both read
// the CD through this table, so a folder name lives in one place.
//
// The backgrounds serve both programs: they are one folder on the CD,
// recorded twice (for Keynote and for PowerPoint), looked up twice.
#include "FolderItem.h"

#include <QString>
#include <array>

enum class CdPart {
    Themes,
    KeynoteBackgrounds,
    AddIn,
    Templates,
    PowerPointBackgrounds,
    KeynoteTemplates,
    Fonts,
    WebUpdater,
};

namespace CdParts {

struct Row {
    CdPart part;
    const char* folder;     // inside the CD's "Lumora" folder
    FolderItem* recorded;   // the shared install state's property
};

// In the order the CD is looked at.
const std::array<Row, 8>& Table();

QString FolderName(CdPart part);

// The part's folder on the CD, or nil when it (or the CD's "Lumora"
// folder) is missing; looked up anew at every call.
FolderItem Find(CdPart part);

// Looks every part up and records each in the shared install state.
void RecordAll();

} // namespace CdParts
