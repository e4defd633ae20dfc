// Logs that runs append to: whole records dropped from the front to keep
// the size bounded, appends that keep what is there.
#include "LogFile.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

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
        EXPECT_TRUE(trimmed) << trimmed.message.toStdString();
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
        EXPECT_TRUE(result.message.contains(QString::fromStdString(missing.string()))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains("No such file or directory")) << result.message.toStdString();
    }
    const FileResult folder = LogFile::Append(box.home, "x\n");
    EXPECT_FALSE(folder);
    EXPECT_TRUE(folder.message.contains("Is a directory")) << folder.message.toStdString();
}

} // namespace
