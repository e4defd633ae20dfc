// Logs that runs append to: whole records dropped from the front to keep
// the size bounded, appends that keep what is there, only ever into a
// regular file of the log's own, and lines no name can break.
#include "FileErrorCheck.h"
#include "LogFile.h"
#include "Sandbox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(LogFile, TrimDropsTheOldestRecordsWhole)
{
    const std::string three = "=== a\n1\n=== b\n22\n=== c\n333\n";   // records of 8, 9 and 10 bytes
    struct Case {
        const char* name;
        std::string content;
        std::uintmax_t keep;
        std::string left;
    };
    const Case cases[] = {
        {"small enough: untouched", three, three.size(), three},
        {"the first record goes", three, three.size() - 1, "=== b\n22\n=== c\n333\n"},
        {"the cut falls exactly on a record", three, 19, "=== b\n22\n=== c\n333\n"},
        {"only the last fits", three, 18, "=== c\n333\n"},
        {"not even the last fits: emptied", three, 9, ""},
        {"a marker inside a line is no record start", "=== a\nx=== b\n=== c\n", 15, "=== c\n"},
        {"text before the first record goes with it", "junk\n=== a\n1\n", 8, "=== a\n1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const fs::path log = box.home / "Lumora Installer.log";
        Sandbox::WriteFile(log, c.content);
        const FileResult trimmed = LogFile::Trim(log, c.keep, "=== ");
        EXPECT_TRUE(trimmed) << trimmed.error.Text().toStdString();
        EXPECT_EQ(Sandbox::ReadFile(log), c.left);
        EXPECT_EQ(Sandbox::Tree(box.home), "Lumora Installer.log\n") << "no temporary file left";
    }
}

TEST(LogFile, AppendAddsAndCreateStartsAnew)
{
    Sandbox box;
    const fs::path log = box.home / "run.log";
    EXPECT_TRUE(LogFile::Trim(log, 10, "=== ")) << "a missing log needs no trim";
    EXPECT_TRUE(LogFile::Append(log, "=== a\n"));
    EXPECT_TRUE(LogFile::Append(log, "1\n"));
    EXPECT_EQ(Sandbox::ReadFile(log), "=== a\n1\n");
    EXPECT_TRUE(LogFile::Create(log, "=== b\n"));
    EXPECT_EQ(Sandbox::ReadFile(log), "=== b\n");
}

TEST(LogFile, FailuresNameTheFileAndTheReason)
{
    Sandbox box;
    const fs::path missing = box.home / "no such folder" / "run.log";
    for (const FileResult& result : {LogFile::Append(missing, "x\n"), LogFile::Create(missing, "x\n")}) {
        EXPECT_FALSE(result);
        EXPECT_TRUE(IsFailure(result.error, {FileAction::OpenLog, ENOENT, missing}));
    }
    const FileResult folder = LogFile::Append(box.home, "x\n");
    EXPECT_FALSE(folder);
    EXPECT_TRUE(IsFailure(folder.error, {FileAction::OpenLog, EISDIR, box.home, FileProblem::IsFolder}));
}

// What may stand at the log's name when another user prepared it: each is
// refused by Append, Create and Trim alike, with the failure naming the file
// and what stands there, and nothing beyond it is read, written or emptied.
// A FIFO must not block: the test is killed by an alarm rather than hang.
TEST(LogFile, OnlyARegularFileOfItsOwnIsWritten)
{
    struct Case {
        const char* name;
        std::function<bool(const fs::path& log, const fs::path& victim)> make;   // false: cannot here
        FileProblem refused;
    };
    const Case cases[] = {
        {"a link to another file",
         [](const fs::path& log, const fs::path& victim) { return ::symlink(victim.c_str(), log.c_str()) == 0; },
         FileProblem::SymbolicLink},
        {"a link to nowhere",
         [](const fs::path& log, const fs::path& victim) {
             return ::symlink((victim.parent_path() / "made through the link").c_str(), log.c_str()) == 0;
         },
         FileProblem::SymbolicLink},
        {"a hard link to another file",
         [](const fs::path& log, const fs::path& victim) { return ::link(victim.c_str(), log.c_str()) == 0; },
         FileProblem::HardLink},
        {"a FIFO no one reads", [](const fs::path& log, const fs::path&) { return ::mkfifo(log.c_str(), 0644) == 0; },
         FileProblem::Fifo},
        {"a device (needs root)",
         [](const fs::path& log, const fs::path&) { return ::mknod(log.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
         FileProblem::Device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const fs::path victim = box.root / "someone else's file";
        Sandbox::WriteFile(victim, "=== theirs\nkeep me\n");
        const fs::path log = box.home / "Lumora Installer.log";
        if (!c.make(log, victim)) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << std::strerror(errno) << "\n";
            continue;
        }
        const std::string treeBefore = Sandbox::Tree(box.root);
        ::alarm(20);
        const FileResult results[] = {LogFile::Append(log, "=== ours\n"), LogFile::Create(log, "=== ours\n"),
                                      LogFile::Trim(log, 1, "=== ")};
        ::alarm(0);
        const FileAction actions[] = {FileAction::OpenLog, FileAction::OpenLog, FileAction::ReadLog};
        for (size_t i = 0; i < std::size(results); ++i) {
            EXPECT_FALSE(results[i]);
            EXPECT_TRUE(IsFailure(results[i].error, {actions[i], FileError::CodeOf(c.refused), log, c.refused}));
        }
        EXPECT_EQ(Sandbox::ReadFile(victim), "=== theirs\nkeep me\n");
        EXPECT_EQ(Sandbox::Tree(box.root), treeBefore) << "nothing made, nothing left beside the log";
        EXPECT_FALSE(LogFile::NotALog(log).isEmpty());
    }
}

// A FIFO someone reads is opened at once, and still refused before a byte
// goes into it.
TEST(LogFile, AFIFOBeingReadGetsNothing)
{
    Sandbox box;
    const fs::path log = box.home / "Lumora Installer.log";
    ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::alarm(20);
    EXPECT_FALSE(LogFile::Append(log, "=== ours\n"));
    EXPECT_FALSE(LogFile::Create(log, "=== ours\n"));
    ::alarm(0);
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
    ::close(reader);
}

// Every byte a name may hold stays on its line, and reads back as it was.
TEST(LogFile, EscapedKeepsANameOnOneLineAndReadsBack)
{
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"/Volumes/MacHD/Applications/Lumora", "/Volumes/MacHD/Applications/Lumora"},
        {"Dawn.jpg\n=== Lumora Installer run forged", "Dawn.jpg\\n=== Lumora Installer run forged"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
        {"bell\x07 del\x7f esc\x1b", "bell\\x07 del\\x7f esc\\x1b"},
        {"Fonts – été ✓", "Fonts – été ✓"},
        {"ends with a backslash\\", "ends with a backslash\\\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string escaped = LogFile::Escaped(c.text);
        EXPECT_EQ(escaped, c.escaped);
        EXPECT_FALSE(LogFile::HasControlCharacter(escaped));
        EXPECT_EQ(LogFile::Unescaped(escaped), c.text);
    }
    EXPECT_TRUE(LogFile::HasControlCharacter("a\nb"));
    EXPECT_FALSE(LogFile::HasControlCharacter("a\\b é"));
}

} // namespace
