// Every folder chooser of the wizard says what to choose and opens in the
// volume's Applications folder (the volume itself when it has none); the
// choosers for a level missing inside the Office folder open where it is
// missing instead (choosers_test.cpp).
#include "WizardFixture.h"

namespace {

struct RequestCase {
    const char* name;
    const char* title;
    std::function<void(WizardFixture&)> press;   // opens the chooser (answered with a cancel)
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class ChooserRequest : public WizardCases<RequestCase> {
protected:
    void PressAndExpect(const fs::path& start)
    {
        Wizard().VerifyCDContents();
        GetParam().press(*this);
        ASSERT_FALSE(dialogs.requests.empty());
        const FolderRequest& asked = dialogs.requests.back();
        EXPECT_EQ(asked.title, QString::fromUtf8(GetParam().title));
        EXPECT_TRUE(asked.start == FolderItem(start)) << "opens in "
            << (asked.start.IsNil() ? std::string("nil") : asked.start.NativePath().string());
    }
};

TEST_P(ChooserRequest, OpensInTheApplicationsFolderWithItsTitle)
{
    fs::create_directories(sb.volume / "Applications");
    PressAndExpect(sb.volume / "Applications");
}

TEST_P(ChooserRequest, OpensOnTheVolumeWhenItHasNoApplicationsFolder)
{
    if (std::string(GetParam().name).find("Office") != std::string::npos)
        GTEST_SKIP() << "the Office folder lies in Applications";
    PressAndExpect(sb.volume);
}

void ShowAlternateLocations(WizardFixture& t)
{
    t.Wizard().Pages->SetValue(wizard::PowerPointLocations);
    t.Wizard().rbdAlternateLocation->SetValue(true);
    t.Wizard().rbdAlternateLocation_Action();
    t.Wizard().RctPath->SetVisible(true);   // the layout never shows the folder controls' container
}

const RequestCase kRequests[] = {
    {"KeynoteBackgrounds", "Choose a folder for the backgrounds", [](WizardFixture& t) {
         t.Wizard().Pages->SetValue(wizard::Destination);
         t.Wizard().rbAltLoc->SetVisible(true);
         t.Click(t.Wizard().rbAltLoc);
         t.Wizard().BrowseButton->SetVisible(true);
         t.Click(t.Wizard().BrowseButton);
     }},
    {"Office", "Choose the Microsoft Office folder", [](WizardFixture& t) {
         t.EnterOfficeLocationPage();
         t.Click(t.Wizard().LMBrowse);
     }},
    {"PowerPointTemplates", "Choose a folder for the templates", [](WizardFixture& t) {
         ShowAlternateLocations(t);
         t.Click(t.Wizard().TemplateBrowse);
     }},
    {"PowerPointBackgrounds", "Choose a folder for the backgrounds", [](WizardFixture& t) {
         ShowAlternateLocations(t);
         t.Click(t.Wizard().BcgBrowse);
     }},
};

INSTANTIATE_TEST_SUITE_P(Choosers, ChooserRequest, ::testing::ValuesIn(kRequests),
                         RowName);

} // namespace
