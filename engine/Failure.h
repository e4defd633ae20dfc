#pragma once
// Why an operation failed, kept for the person who has to act on it.
//
// The Installer's operations answer with a bool, and their callers rely on
// that; beside it the Installer keeps the last failure (Installer::
// LastFailure) as the value the system call or check reported (FileError):
// what was being done, the system's number, the file. Whoever makes an
// operation fail sets it, through Installer::Fail. Nothing here makes its
// text: the Finish page, stderr and the run record do, with Text().
#include "CopyObserver.h"

#include <filesystem>

class Installer;

// Keeps in the installer the first failure the tree walks report (a copy
// that ends, an item a deletion could not remove) while it lives. The walks
// tell their failures to the pass's observers, so the reason reaches the
// installer however the walk is built.
class FailureWatch : public CopyObserver {
public:
    explicit FailureWatch(Installer& installer);
    FailureWatch(const FailureWatch&) = delete;
    FailureWatch& operator=(const FailureWatch&) = delete;

    void Failed(const std::filesystem::path& item, const FileError& error) override;
    void DeleteFailed(const std::filesystem::path& item, const FileError& error) override;

private:
    Installer& m_installer;
    bool m_seen = false;
    CopyEvents::Listening m_listening{*this};
};
