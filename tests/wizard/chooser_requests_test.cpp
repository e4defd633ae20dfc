// Every folder chooser of the wizard says what to choose and opens in the
// volume's Applications folder (the volume itself when it has none).
#include "ChooserFixture.h"

namespace {

struct RequestCase {
    const char* name;
    const char* title;
    std::function<void(ChooserTest&)> press;   // opens the chooser (answered with a cancel)
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class ChooserRequest : public ChooserTest, public ::testing::WithParamInterface<RequestCase> {
protected:
    void PressAndExpect(const fs::path& start)
    {
        w->VerifyCDContents();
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
    fs::create_directories(sandbox.volume / "Applications");
    PressAndExpect(sandbox.volume / "Applications");
}

TEST_P(ChooserRequest, OpensOnTheVolumeWhenItHasNoApplicationsFolder)
{
    if (std::string(GetParam().name).find("Office") != std::string::npos)
        GTEST_SKIP() << "the Office folder lies in Applications";
    PressAndExpect(sandbox.volume);
}

void ShowAlternateLocations(ChooserTest& t)
{
    t.w->Pages->SetValue(8);
    t.w->rbdAlternateLocation->SetValue(true);
    t.w->rbdAlternateLocation_Action();
    t.w->RctPath->SetVisible(true);   // the layout never shows the folder controls' container
}

const RequestCase kRequests[] = {
    {"KeynoteBackgrounds", "Choose a folder for the backgrounds", [](ChooserTest& t) {
         t.w->Pages->SetValue(2);
         t.w->rbAltLoc->SetVisible(true);
         t.Click(t.w->rbAltLoc);
         t.w->BrowseButton->SetVisible(true);
         t.Click(t.w->BrowseButton);
     }},
    {"Office", "Choose the Microsoft Office folder", [](ChooserTest& t) {
         t.EnterOfficeLocationPage();
         t.Click(t.w->LMBrowse);
     }},
    {"OfficeStartUp", "Choose the Office StartUp folder", [](ChooserTest& t) {
         t.MakeOffice({"Office"});
         t.Answer({FolderItem(t.Office())});
         t.EnterOfficeLocationPage();
         t.Click(t.w->LMBrowse);
     }},
    {"OfficePowerPointAddIn", "Choose the folder for the PowerPoint add-in", [](ChooserTest& t) {
         t.MakeOffice({"Office/StartUp"});
         t.Answer({FolderItem(t.Office())});
         t.EnterOfficeLocationPage();
         t.Click(t.w->LMBrowse);
     }},
    {"PowerPointTemplates", "Choose a folder for the templates", [](ChooserTest& t) {
         ShowAlternateLocations(t);
         t.Click(t.w->TemplateBrowse);
     }},
    {"PowerPointBackgrounds", "Choose a folder for the backgrounds", [](ChooserTest& t) {
         ShowAlternateLocations(t);
         t.Click(t.w->BcgBrowse);
     }},
};

INSTANTIATE_TEST_SUITE_P(Choosers, ChooserRequest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
