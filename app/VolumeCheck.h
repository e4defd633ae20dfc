#pragma once
// What start-up does on the system volume before the wizard opens: it takes
// the volume's installation lock (one installation at a time, held until
// the process ends), then completes whatever a pass killed on an earlier
// run left there (PassJournal::Recover), before anything else happens.
#include <QString>

namespace VolumeCheck {

inline const QString kBusy = QStringLiteral("Another Lumora installation is running on this volume.");

struct Start {
    bool busy = false;   // another instance holds the volume: change nothing
    QString note;        // what the recovery did, for the person; empty when nothing
};

Start TakeVolume();

}
