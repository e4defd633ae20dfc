/*
 * Keeps one process-wide list of copy observers and passes each copy event to them in list order.
 * Events that only inform go to every observer through Tell. Events that can stop a copy go
 * through Ask, where the first observer to refuse decides the answer. NamingSynced is the one
 * event that does work of its own: it reads the written file's identity from its open descriptor,
 * then raises Naming and NamesDue.
 */
#include "CopyObserver.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace CopyEvents {

namespace {

std::vector<CopyObserver*>& Observers()
{
    // A function-local static, built on first use, so the list exists before any observer is
    // added.
    static std::vector<CopyObserver*> observers;
    return observers;
}

template <typename Call>
void Tell(Call call)
{
    // A copy of the list, so an observer may remove itself while told.
    const std::vector<CopyObserver*> observers = Observers();
    for (CopyObserver* observer : observers)
        call(*observer);
}

// Asks every observer in turn; the first refusal ends the asking and is the
// answer.
template <typename Call>
FileResult Ask(Call call)
{
    // Asking also works from a copy of the list, so an observer may remove itself while it is
    // asked.
    const std::vector<CopyObserver*> observers = Observers();
    for (CopyObserver* observer : observers) {
        FileResult result = call(*observer);
        if (!result)
            return result;
    }
    return FileResult::success();
}

}

void Add(CopyObserver* observer)
{
    Observers().push_back(observer);
}

void AddFirst(CopyObserver* observer)
{
    // The observer goes ahead of all those already added, so it is told and asked first; a refusal
    // from it ends an Ask before later observers see the call.
    Observers().insert(Observers().begin(), observer);
}

void Remove(CopyObserver* observer)
{
    auto& observers = Observers();
    // This erases every occurrence. Add does not check for duplicates, so an observer added twice
    // is told twice until it is removed.
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

FileResult CopyStarting(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return Ask([&](CopyObserver& o) { return o.CopyStarting(source, target); });
}

void FolderMaking(const std::filesystem::path& folder)
{
    Tell([&](CopyObserver& o) { o.FolderMaking(folder); });
}

void FolderCreated(const std::filesystem::path& folder)
{
    Tell([&](CopyObserver& o) { o.FolderCreated(folder); });
}

FileResult BeforeWrite(const std::filesystem::path& target, bool existed)
{
    return Ask([&](CopyObserver& o) { return o.BeforeWrite(target, existed); });
}

void Naming(const std::filesystem::path& target, bool existed, dev_t device, ino_t inode, const SystemCalls::Birth& birth)
{
    Tell([&](CopyObserver& o) { o.Naming(target, existed, device, inode, birth); });
}

FileResult NamesDue(const std::vector<int>& files, const std::filesystem::path& folder)
{
    return Ask([&](CopyObserver& o) { return o.NamesDue(files, folder); });
}

FileResult LinesDue(std::vector<int>& sync, const std::filesystem::path& folder)
{
    return Ask([&](CopyObserver& o) { return o.LinesDue(sync, folder); });
}

FileResult NamingSynced(const std::filesystem::path& target, bool existed, int fd)
{
    // With nobody listening, the stat is skipped entirely and the naming counts as done.
    if (Observers().empty())
        return FileResult::success();
    struct stat st;
    SystemCalls::Birth birth;
    // A failed stat is reported as a write failure of target, carrying the system's error number.
    if (const int error = SystemCalls::StatWithBirth(fd, {}, st, birth))
        return FileResult::failure(FileError{FileAction::Write, error, target, {}});
    Naming(target, existed, st.st_dev, st.st_ino, birth);
    // No descriptors are passed here, only the target's folder; whatever the observers answer
    // becomes the result of the whole call.
    return NamesDue({}, target.parent_path());
}

void RolledBack(int removed, int putBack, const QStringList& left)
{
    Tell([&](CopyObserver& o) { o.RolledBack(removed, putBack, left); });
}

void FileWritten(const std::filesystem::path& target, const FileStamp& stamp)
{
    Tell([&](CopyObserver& o) { o.FileWritten(target, stamp); });
}

void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp)
{
    Tell([&](CopyObserver& o) { o.FileUnchanged(target, stamp); });
}

void Failed(const std::filesystem::path& item, const FileError& error)
{
    Tell([&](CopyObserver& o) { o.Failed(item, error); });
}

void Deleted(const std::filesystem::path& item)
{
    Tell([&](CopyObserver& o) { o.Deleted(item); });
}

void DeleteFailed(const std::filesystem::path& item, const FileError& error)
{
    Tell([&](CopyObserver& o) { o.DeleteFailed(item, error); });
}

}
