// How often a run reads the CD: each folder of it is listed once, whatever
// the parts of the run that ask about it (the sizes on the options page,
// the space check, the progress totals, the pass's journal, the copy). The
// program runs with a library preloaded that notes every folder listing it
// opens (ListingCounter.cpp).
#include "ProgramRun.h"

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

class CDReads : public ::testing::Test, protected Machine {
protected:
    // The listings of a run of the program with these arguments, by folder.
    std::map<fs::path, int> ListingsOf(const QStringList& arguments)
    {
        const fs::path log = sandbox.root / "listings";
        fs::remove(log);
        const QString counter = qEnvironmentVariable("LUMORA_BUILD_BIN") + QStringLiteral("/lumora_listing_counter.so");
        const Outcome run = RunInstaller(arguments, [&](QProcessEnvironment& env) {
            env.insert(QStringLiteral("LD_PRELOAD"), counter);
            env.insert(QStringLiteral("LUMORA_LISTING_LOG"), QString::fromStdString(log.string()));
        });
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        std::map<fs::path, int> listings;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            ++listings[fs::path(line)];
        return listings;
    }

    // Every folder of the CD's Keynote content, the content folders included.
    std::vector<fs::path> KeynoteFolders() const
    {
        std::vector<fs::path> folders;
        for (const char* content : {"Themes", "Backgrounds", "KeynoteTemplates", "LumoraFonts"}) {
            const fs::path top = fs::canonical(sandbox.cd() / content);
            folders.push_back(top);
            for (const auto& entry : fs::recursive_directory_iterator(top))
                if (entry.is_directory())
                    folders.push_back(entry.path());
        }
        return folders;
    }
};

TEST_F(CDReads, EachKeynoteFolderIsListedOnceByAnInstallAndByAReinstall)
{
    sandbox.MakeCD();
    fs::create_directories(sandbox.cd() / "Backgrounds" / "Wide" / "Deeper");
    std::ofstream(sandbox.cd() / "Backgrounds" / "Wide" / "Deeper" / "d.jpg") << "d";

    for (const char* run : {"install", "reinstall over the complete install"}) {
        SCOPED_TRACE(run);
        const std::map<fs::path, int> listings = ListingsOf({"--unattended", "keynote"});
        if (listings.empty())
            GTEST_SKIP() << "no listing was seen: this build's own interceptors (a sanitizer's) come before the "
                            "preloaded library";
        for (const fs::path& folder : KeynoteFolders()) {
            const auto seen = listings.find(folder);
            EXPECT_EQ(seen == listings.end() ? 0 : seen->second, 1) << folder;
        }
    }
}

// An uninstall whose log is older than receipts has the CD's listing stand
// in for them: the CD's folder is read once for the whole listing, not once
// per file (10,000 files made that 20,000 readings of the folder).
TEST_F(CDReads, AnUninstallByTheCDsListingListsTheFolderOnce)
{
    sandbox.MakeCD();
    const fs::path backgrounds = sandbox.cd() / "Backgrounds";
    for (int i = 0; i < 10000; ++i)
        std::ofstream(backgrounds / ("Picture " + std::to_string(i) + ".jpg")) << i;
    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    const fs::path receipts = sandbox.home / "Library" / "Preferences" / "Brenwick";
    std::vector<fs::path> older;
    for (const auto& entry : fs::directory_iterator(receipts))
        if (entry.path().extension() == ".receipt")
            older.push_back(entry.path());
    for (const fs::path& receipt : older)
        fs::remove(receipt);

    const std::map<fs::path, int> listings = ListingsOf({"--unattended", "uninstall"});
    if (listings.empty())
        GTEST_SKIP() << "no listing was seen: this build's own interceptors (a sanitizer's) come before the "
                        "preloaded library";
    const auto seen = listings.find(fs::canonical(backgrounds));
    EXPECT_LE(seen == listings.end() ? 0 : seen->second, 2);
    EXPECT_FALSE(fs::exists(Lumora() / "Backgrounds"));
}

// The add-in's folder, copied by the Office location chooser item by item,
// is listed for the whole copy, not again before each item (4,000 items
// took half a minute).
TEST_F(CDReads, TheAddInFolderIsNotListedPerItem)
{
    sandbox.MakeCD();
    for (int i = 0; i < 2000; ++i)
        std::ofstream(sandbox.cd() / "PPA" / ("Add-in " + std::to_string(i) + ".ppa")) << i;
    const fs::path office = MakeOffice();

    const std::map<fs::path, int> listings =
        ListingsOf({"--unattended", "powerpoint", "--office", QString::fromStdString(office.string())});
    if (listings.empty())
        GTEST_SKIP() << "no listing was seen: this build's own interceptors (a sanitizer's) come before the "
                        "preloaded library";
    const auto seen = listings.find(fs::canonical(sandbox.cd() / "PPA"));
    EXPECT_LE(seen == listings.end() ? 0 : seen->second, 3);
    EXPECT_TRUE(fs::exists(office / "Office" / "StartUp" / "Powerpoint" / "Add-in 1999.ppa"));
}

} // namespace
