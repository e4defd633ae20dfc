#pragma once
// Why an operation failed, kept for the person who has to act on it.
//
// The Installer's operations answer with a bool, and their callers rely on
// that; beside it the Installer keeps the last failure (Installer::
// LastFailure). Whoever makes an operation fail sets it, through
// Installer::Fail, with a message that says what was being done, names the
// file and gives the system's reason, e.g. "Cannot copy “/cd/Lumora/Themes/
// Huge.kth” to “/Volume/Library/…/Lumora/”: No space left on device". The
// wizard shows the message as it stands; nothing parses it.
#include "CopyObserver.h"

#include <QString>
#include <filesystem>

class Installer;

struct Failure {
    QString message;              // empty while nothing has failed
    std::filesystem::path file;   // the file or folder concerned; may be empty

    bool IsSet() const { return !message.isEmpty(); }
};

// Keeps in the installer the first failure the tree walks report (a copy
// that ends, an item a deletion could not remove) while it lives. The walks
// tell their failures to the pass's observers, so the reason reaches the
// installer however the walk is built.
class FailureWatch : public CopyObserver {
public:
    explicit FailureWatch(Installer& installer);
    FailureWatch(const FailureWatch&) = delete;
    FailureWatch& operator=(const FailureWatch&) = delete;

    void Failed(const std::filesystem::path& item, const QString& reason) override;
    void DeleteFailed(const std::filesystem::path& item, const QString& reason) override;

private:
    Installer& m_installer;
    bool m_seen = false;
    CopyEvents::Listening m_listening{*this};
};
