// Records read back line by line as untrusted input: lines as written with any
// line end, and a file that is no plain file, too big, or holding a line no
// record holds is refused with the system's number, never read whole.
#include "RecordReader.h"
#include "Sandbox.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadAll(RecordReader& reader)
{
    std::vector<std::string> lines;
    while (const auto line = reader.NextLine())
        lines.push_back(*line);
    return lines;
}

// A record file in a sandbox, for a table of rows that print by their name.
template <typename Row>
class RecordTest : public testing::TestWithParam<Row> {
protected:
    Sandbox box;
    fs::path file = box.root / "record";
};

struct LinesRow {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};
void PrintTo(const LinesRow& row, std::ostream* os) { *os << row.name; }
using RecordReaderLines = RecordTest<LinesRow>;

TEST_P(RecordReaderLines, GivesTheLinesAsWritten)
{
    Sandbox::WriteFile(file, GetParam().content);
    RecordReader reader(file, 1024);
    EXPECT_EQ(ReadAll(reader), GetParam().lines);
    EXPECT_FALSE(reader.Error().Failed()) << reader.Error().Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordReaderLines, testing::Values(
    LinesRow{"Empty", "", {}},
    LinesRow{"Lf", "a\nb\n", {"a", "b"}},
    LinesRow{"CrOfAnOldMac", "a\rb\r", {"a", "b"}},
    LinesRow{"CrLf", "a\r\nb\r\n", {"a", "b"}},
    LinesRow{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
    LinesRow{"EmptyLinesKept", "a\n\n\r\n\rb\n", {"a", "", "", "", "b"}},
    LinesRow{"TabsAndBytesAsTheyAre", "x\ty\xff\n", {"x\ty\xff"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines across the reader's pieces come out whole, CRLF split between two
// pieces included.
TEST(RecordReader, LinesAcrossPiecesComeOutWhole)
{
    Sandbox box;
    const fs::path file = box.root / "record";
    std::string content(64 * 1024 - 1, 'a');
    content += "\r\n";
    std::vector<std::string> expected{std::string(64 * 1024 - 1, 'a')};
    for (int i = 0; i < 20000; ++i) {
        content += "line " + std::to_string(i) + "\n";
        expected.push_back("line " + std::to_string(i));
    }
    Sandbox::WriteFile(file, content);
    RecordReader reader(file, 1024 * 1024);
    EXPECT_EQ(ReadAll(reader), expected);
    EXPECT_FALSE(reader.Error().Failed());
}

struct RefusedRow {
    const char* name;
    std::function<void(const fs::path& file)> make;
    FileAction action;
    int code;
};
void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }
using RecordReaderRefuses = RecordTest<RefusedRow>;

TEST_P(RecordReaderRefuses, WithTheReasonAndNoLine)
{
    GetParam().make(file);
    RecordReader reader(file, 1024 * 1024);
    EXPECT_EQ(ReadAll(reader), std::vector<std::string>());
    EXPECT_EQ(reader.Error().action, GetParam().action);
    EXPECT_EQ(reader.Error().code, GetParam().code);
    EXPECT_EQ(reader.Error().path, file);
}

INSTANTIATE_TEST_SUITE_P(Files, RecordReaderRefuses, testing::Values(
    // A FIFO would block a reader for ever.
    RefusedRow{"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, FileAction::Open, EINVAL},
    RefusedRow{"LinkToAFile", [](const fs::path& f) {
        Sandbox::WriteFile(f.parent_path() / "real", "a\n");
        fs::create_symlink(f.parent_path() / "real", f); }, FileAction::Open, ELOOP},
    // A device would never end.
    RefusedRow{"LinkToDevZero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, FileAction::Open, ELOOP},
    RefusedRow{"Folder", [](const fs::path& f) { fs::create_directory(f); }, FileAction::Open, EINVAL},
    RefusedRow{"Missing", [](const fs::path&) {}, FileAction::Open, ENOENT},
    // Sparse: the bound is checked before anything is read.
    RefusedRow{"OverTheBound", [](const fs::path& f) {
        Sandbox::WriteFile(f, "a\n");
        fs::resize_file(f, 1024 * 1024 + 1); }, FileAction::Read, EFBIG},
    RefusedRow{"ALineLongerThanAnyRecordHolds", [](const fs::path& f) {
        
        // Built in place: GCC 12 takes a temporary's + "\n" for an overflow (-Warray-bounds).
        std::string line(RecordReader::kLineLimit + 1, 'x');
        line += '\n';
        Sandbox::WriteFile(f, line); }, FileAction::Read, EFBIG}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What the pass's record asks of the reader: a CR kept inside its line, the
// last line told apart when a kill cut it short, and an open file read to a
// given length only, which must all be there.
TEST(RecordReader, ReadsARecordOfLineFeedsAndTellsACutLastLine)
{
    Sandbox box;
    const fs::path file = box.root / "record";
    Sandbox::WriteFile(file, "a\rb\ncut");
    RecordReader reader(file, 1024, {.lineFeedOnly = true});
    EXPECT_EQ(reader.NextLine(), "a\rb");
    EXPECT_FALSE(reader.LastLineCut());
    EXPECT_EQ(reader.NextLine(), "cut");
    EXPECT_TRUE(reader.LastLineCut());
    EXPECT_EQ(reader.NextLine(), std::nullopt);
    EXPECT_FALSE(reader.Error().Failed());
}

TEST(RecordReader, AnOpenFileIsReadToItsLengthAndRefusedWhenShorter)
{
    Sandbox box;
    const fs::path file = box.root / "record";
    Sandbox::WriteFile(file, "one\ntwo\nthree\n");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    RecordReader whole(fd, file, 8, {});
    EXPECT_EQ(ReadAll(whole), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(whole.Error().Failed());

    RecordReader longer(fd, file, 100, {});
    ReadAll(longer);
    EXPECT_EQ(longer.Error().code, EIO);
    ::close(fd);
}

} // namespace
