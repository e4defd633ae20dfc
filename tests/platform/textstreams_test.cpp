// Text files: reading any line end, writing UTF-8 with LF, and replacing a
// file only when the whole text is in.
#include "FileErrorCheck.h"
#include "FileFaults.h"
#include "FolderItem.h"
#include "Sandbox.h"
#include "TextStreams.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Tests text files through FolderItem: OpenAsTextFile reads lines ended by LF, CR or CRLF,
// dropping a UTF-8 byte order mark and reading non-UTF-8 bytes as Latin-1, and CreateTextFile
// writes UTF-8 with LF into a file that takes the target's name only on a successful Close,
// keeping the old mode. TextStreamsTest gives each test a fresh Sandbox, and readLines writes
// content to a file and reads it back. Injected write faults, the hook run before naming and a
// stream dropped unclosed each show the old file left whole with no temporary beside it.
class TextStreamsTest : public ::testing::Test {
protected:
    Sandbox box;

    // Writes the content to in.txt, reads lines until Eof, then checks that a further ReadLine
    // gives an empty string and Eof stays true.
    std::vector<QString> readLines(const std::string& content)
    {
        const fs::path file = box.home / "in.txt";
        Sandbox::WriteFile(file, content);
        std::unique_ptr<TextInputStream> in = FolderItem(file).OpenAsTextFile();
        EXPECT_NE(in, nullptr);
        std::vector<QString> lines;
        // The cap of 100 lines ends the loop if Eof were never reached, instead of hanging the
        // test.
        while (in && !in->Eof() && lines.size() < 100)
            lines.push_back(in->ReadLine());
        if (in) {
            EXPECT_EQ(in->ReadLine(), QString());   // nothing past the end
            EXPECT_TRUE(in->Eof());
            in->Close();
        }
        return lines;
    }
};

struct ReadCase {
    const char* label;
    std::string content;
    std::vector<QString> lines;
};

TEST_F(TextStreamsTest, ReadLineAcceptsEveryLineEnd)
{
    // A lone CR ends a line and only CR directly followed by LF is one end, so "a\r\rb" and
    // "a\n\rb" each give "a", "", "b"; an end at the very end adds no line, so "\n" gives one
    // empty line and "" none.
    const ReadCase cases[] = {
        {"LF", "yes\nno\n", {"yes", "no"}},
        {"CR", "yes\rno\r", {"yes", "no"}},
        {"CRLF", "yes\r\nno\r\n", {"yes", "no"}},
        {"mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"no final line end", "yes\nno", {"yes", "no"}},
        {"empty lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"CR CR is two lines", "a\r\rb", {"a", "", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"only a line end", "\n", {""}},
        {"empty file", "", {}},
        {"UTF-8", "Thème ™\n", {"Thème ™"}},
        {"byte order mark", "\xEF\xBB\xBFyes\n", {"yes"}},
        {"Latin-1 when not UTF-8", "Th\xE8me\n", {"Thème"}},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(readLines(c.content), c.lines) << c.label;
}

TEST_F(TextStreamsTest, OnlyReadableFilesOpen)
{
    // A missing file and a folder both give no stream.
    EXPECT_EQ(FolderItem(box.home / "missing.txt").OpenAsTextFile(), nullptr);
    EXPECT_EQ(FolderItem(box.home).OpenAsTextFile(), nullptr);
}

TEST_F(TextStreamsTest, WrittenLinesAreUTF8WithLF)
{
    const FolderItem file(box.home / "pref.txt");
    std::unique_ptr<TextOutputStream> out = file.CreateTextFile();
    ASSERT_NE(out, nullptr);
    out->WriteLine("MacHD:Applications:Lumora:Backgrounds:");
    out->WriteLine("Thème ™");
    out->WriteLine("");
    EXPECT_FALSE(fs::exists(file.NativePath()));   // nothing in place before Close
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(Sandbox::ReadFile(file.NativePath()), "MacHD:Applications:Lumora:Backgrounds:\nThème ™\n\n");
    // Only pref.txt in the folder shows that no temporary is left after Close.
    EXPECT_EQ(Sandbox::Tree(box.home), "pref.txt\n");
    EXPECT_TRUE(out->Close());   // a second Close repeats the outcome
}

TEST_F(TextStreamsTest, ANewFileReplacesTheOldOneAndKeepsItsMode)
{
    const fs::path file = box.home / "log.log";
    Sandbox::WriteFile(file, "old line one\nold line two\nold line three\n");
    // The old file gets mode 0640, which the replacing file must carry after Close.
    fs::permissions(file, fs::perms(0640));
    std::unique_ptr<TextOutputStream> out = FolderItem(file).CreateTextFile();
    ASSERT_NE(out, nullptr);
    out->WriteLine("new");
    // Until Close the old content is still read under the name.
    EXPECT_EQ(Sandbox::ReadFile(file), "old line one\nold line two\nold line three\n");
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(Sandbox::ReadFile(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

TEST_F(TextStreamsTest, AFailedWriteLeavesTheOldFileWhole)
{
    const fs::path file = box.home / "ThemeInstallLog.log";
    Sandbox::WriteFile(file, "old\n");
    std::unique_ptr<TextOutputStream> out = FolderItem(file).CreateTextFile();
    ASSERT_NE(out, nullptr);
    out->WriteLine("new");
    // The fault returns ENOSPC for each write and 0, meaning no fault, for other operations; it is
    // set after WriteLine yet makes Close fail, so the failure surfaces from Close.
    ScopedFileFault fault([](FileOp op, const fs::path&) { return op == FileOp::Write ? ENOSPC : 0; });
    const FileResult result = out->Close();
    EXPECT_FALSE(result);
    // The error names the target file, not the temporary it was written to.
    EXPECT_TRUE(IsFailure(result.error, {FileAction::Write, ENOSPC, file}));
    EXPECT_EQ(Sandbox::ReadFile(file), "old\n");
    EXPECT_EQ(Sandbox::Tree(box.home), "ThemeInstallLog.log\n");
}

// The hook before naming sees the whole text in the written file while the
// old file still stands under the name; a refusal from it is Close's, and
// the old file stays whole with no temporary beside it.
TEST_F(TextStreamsTest, TheHookBeforeNamingSeesTheTextBeforeTheNameAndCanRefuse)
{
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "accepted");
        const fs::path file = box.home / "ThemeInstallLog.log";
        Sandbox::WriteFile(file, "old\n");
        std::unique_ptr<TextOutputStream> out = FolderItem(file).CreateTextFile();
        ASSERT_NE(out, nullptr);
        out->WriteLine("new");
        std::string seenUnderTheName;
        off_t seenSize = -1;
        // The hook gets the descriptor of the written file before it takes the name; its size
        // should be 4, "new" plus its LF, while reading the name still gives "old\n".
        out->SetBeforeNaming([&](int fd) {
            struct stat st {};
            ::fstat(fd, &st);
            seenSize = st.st_size;
            seenUnderTheName = Sandbox::ReadFile(file);
            // A refusal is returned as an EIO write failure naming the target, which Close must
            // pass on as its own.
            return refuse ? FileResult::failure(FileError{FileAction::Write, EIO, file, {}}) : FileResult::success();
        });
        const FileResult closed = out->Close();
        EXPECT_EQ(seenSize, 4);
        EXPECT_EQ(seenUnderTheName, "old\n");
        EXPECT_EQ(bool(closed), !refuse);
        if (refuse) {
            EXPECT_TRUE(IsFailure(closed.error, {FileAction::Write, EIO, file}));
        }
        EXPECT_EQ(Sandbox::ReadFile(file), refuse ? "old\n" : "new\n");
        EXPECT_EQ(Sandbox::Tree(box.home), "ThemeInstallLog.log\n");
    }
}

// The stream goes out of scope unclosed; the old file must stay and no temporary remain.
TEST_F(TextStreamsTest, AStreamDroppedWithoutCloseChangesNothing)
{
    const fs::path file = box.home / "pref.txt";
    Sandbox::WriteFile(file, "old\n");
    {
        std::unique_ptr<TextOutputStream> out = FolderItem(file).CreateTextFile();
        ASSERT_NE(out, nullptr);
        out->WriteLine("new");
    }
    EXPECT_EQ(Sandbox::ReadFile(file), "old\n");
    EXPECT_EQ(Sandbox::Tree(box.home), "pref.txt\n");
}

TEST_F(TextStreamsTest, ATextFileCannotBeCreatedInAMissingFolderOrOverAFolder)
{
    // The parent folder is missing here; then the target is itself a folder, and the final listing
    // shows nothing was made in either case.
    EXPECT_EQ(FolderItem(box.home / "Brenwick" / "pref.txt").CreateTextFile(), nullptr);
    fs::create_directories(box.home / "Brenwick");
    EXPECT_EQ(FolderItem(box.home / "Brenwick").CreateTextFile(), nullptr);
    EXPECT_EQ(Sandbox::Tree(box.home), "Brenwick/\n");
}

TEST_F(TextStreamsTest, AClosedFileShowsInItsFolderListing)
{
    Sandbox::WriteFile(box.home / "b.txt", "b");
    const FolderItem home(box.home);
    ASSERT_EQ(home.Count(), 1);
    std::unique_ptr<TextOutputStream> out = home.Child("a.txt").CreateTextFile();
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->Close());
    // The listing is read again after Close, so the file made since the first Count shows up.
    ASSERT_EQ(home.Count(), 2);
    EXPECT_TRUE(home.Item(1) == home.Child("a.txt"));
}

} // namespace
