#pragma once
// Checks an installation against its receipts, as a package manager verifies
// a package against its own records: each file the receipts list must still
// be there, of the recorded kind, size and time (and, when asked, hold the
// same bytes as the CD's file). It only reads: it takes no lock, undoes no
// pass and writes nothing, so an administrator may run it at any time; a
// pass left by a killed run is reported, not recovered.
#include "ContentReceipts.h"
#include "FolderItem.h"
#include "RoadMachine.h"

#include <QString>
#include <functional>
#include <vector>

struct ReceiptFinding {
    enum class State {
        Missing,    // recorded, not there
        Changed,    // there, but not as recorded
        Refused,    // a receipt that cannot be used as one
        Pending,    // a pass left by a killed run waits to be completed
    };
    State state;
    QString path;   // the item (or the receipt, or the pass's record)
    QString why;
};

struct ReceiptCheck {
    int receipts = 0;   // receipts read
    int checked = 0;    // files and links compared
    std::vector<ReceiptFinding> findings;

    bool Intact() const { return findings.empty(); }

    // Each entry of the receipts as it is checked: its content, where it is,
    // and what is wrong with it (nullptr: it stands as recorded).
    using Visit = std::function<void(Content, const QString& path, const ReceiptFinding* finding)>;

    // contents: also compare each file's bytes with the CD's. The machine is
    // recorded in the shared install state first: the receipts' folders are
    // checked against the volume's.
    static ReceiptCheck Run(const RoadMachine& machine, bool contents, const Visit& visit = {});
};
