// The size labels of the Keynote options page give what the CD holds, in
// the page's "N MB" form; a folder the CD lacks keeps the label's own text.
#include "WizardFixture.h"

#include <fstream>

namespace {

constexpr std::uintmax_t kMB = 1024 * 1024;

// A file of that many bytes that takes no room (sizes are what is counted).
void SparseFile(const fs::path& file, std::uintmax_t bytes)
{
    std::ofstream(file).flush();
    fs::resize_file(file, bytes);
}

using ContentSizes = WizardFixture;

TEST_F(ContentSizes, LabelsFollowTheCD)
{
    fs::remove_all(sb.cd() / "Themes");
    SparseFile(sb.cd() / "KeynoteTemplates" / "Big.key", 10 * kMB);
    SparseFile(sb.cd() / "LumoraFonts" / "Big.ttf", 7 * kMB + kMB / 3);
    ToKeynoteOptions();

    struct Row { StaticText* label; const char* text; const char* why; };
    const Row rows[] = {
        {Wizard().StaticText11, "141 MB", "no themes on the CD: the label's own text"},
        {Wizard().StaticText9, "1 MB", "a few KB of backgrounds show as 1 MB"},
        {Wizard().StaticText10, "10 MB", "10 MB and a few bytes"},
        {Wizard().StaticText12, "7 MB", "7.33 MB rounds to 7"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.label->Text(), QString::fromUtf8(row.text)) << row.why;
}

// The CD is looked at anew on each forward entry.
TEST_F(ContentSizes, ASecondVisitMeasuresAgain)
{
    ToKeynoteOptions();
    EXPECT_EQ(Wizard().StaticText10->Text(), QStringLiteral("1 MB"));
    Back();
    SparseFile(sb.cd() / "KeynoteTemplates" / "Big.key", 3 * kMB);
    Continue();
    Click(Wizard().rbdKeyNote);
    Continue();
    ASSERT_EQ(Page(), wizard::KeynoteOptions);
    EXPECT_EQ(Wizard().StaticText10->Text(), QStringLiteral("3 MB"));
}

} // namespace
