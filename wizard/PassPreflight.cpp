#include "PassPreflight.h"
#include "ContentManifest.h"
#include "Dialogs.h"
#include "Folders.h"
#include "Global.h"
#include "mainWindow.h"
#include "mainWindowSupport.h"
#include "messageWindow.h"

namespace wizard {

namespace {

// The item reached from base through names; nothing is created.
FolderItem Below(const FolderItem& base, std::initializer_list<const char*> names)
{
    FolderItem item = base;
    for (const char* name : names)
        item = item.IsNil() ? item : item.Child(QString::fromUtf8(name));
    return item;
}

FolderItem OnVolume(std::initializer_list<const char*> names)
{
    return Below(Global::osVolume, names);
}

// Where the Keynote backgrounds will go, as Continue on the Destination page
// will fix it (without creating anything).
FolderItem KeynoteBackgroundsFolder(const mainWindow& w)
{
    if (SameText(w.instLocation, QStringLiteral("alternate")))
        return Global::alternatLoc.IsNil() ? FolderItem() : Global::alternatLoc.Child(QStringLiteral("BrenwickBackgrounds"));
    return OnVolume({"Applications", "Lumora", "Backgrounds"});
}

// The content goes to the system volume: it must be there first.
bool VolumeFound()
{
    if (IsPresent(Global::osVolume))
        return true;
    MsgBox(kNoVolumeMessage);
    return false;
}

bool RoomFor(mainWindow& w, const PassPlan& plan)
{
    const QString shortage = plan.SpaceShortage(Global::osVolume);
    if (shortage.isEmpty())
        return true;
    messageWindow::instance().lblMessage->SetText(shortage);
    messageWindow::instance().ShowModalWithin(w);
    return false;
}

} // namespace

PassPlan KeynotePlan(const mainWindow& w)
{
    PassPlan plan;
    if (w.instTheme)
        plan.Add(Global::cdThemeFolder,
                 Below(SpecialFolder::Library(), {"Application Support", "Keynote", "Themes", "Lumora"}));
    if (w.instBg)
        plan.Add(Global::cdBgFolder, KeynoteBackgroundsFolder(w));
    if (w.instKeyTemplates)
        plan.Add(Global::cdKeynoteTemplates, OnVolume({"Applications", "Lumora", "KeynoteTemplates"}));
    if (w.instLMFonts)
        plan.Add(Global::cdLMFonts, OnVolume({"Applications", "Lumora", "LumoraFonts"}));
    return plan;
}

PassPlan PowerPointPlan(const mainWindow& w)
{
    const bool defaults = w.rbdDefault->Value();
    ContentManifest::ReadAhead(
        {Global::cdLMBackgroundPath, Global::cdLmTemplatePath, Global::cdLMFonts, Global::cdLMWebUpdater});
    PassPlan plan;
    plan.Add(Global::cdLMBackgroundPath,
             defaults ? OnVolume({"Applications", "Lumora", "Backgrounds"}) : Global::LmBackgroundPath);
    plan.Add(Global::cdLmTemplatePath,
             defaults ? OnVolume({"Applications", "Lumora", "Templates"}) : Global::LMTemplatePath);
    plan.Add(Global::cdLMFonts, OnVolume({"Applications", "Lumora", "LumoraFonts"}));
    plan.Add(Global::cdLMWebUpdater, OnVolume({"Applications", "Lumora"}), false, true);
    return plan;
}

// A road's CD folders are read once, from the first look at them (the
// Keynote options page's sizes, or these checks) to the end of its pass, so
// what the checks measured is what the pass copies.
namespace {
void BeginReading()
{
    if (!ContentManifest::InPass())
        ContentManifest::BeginPass();
}
} // namespace

bool ReadyForKeynotePass(mainWindow& w)
{
    BeginReading();
    // Only background images in a folder of the user's choosing can do
    // without the system volume.
    const bool alternateOnly = w.instBg && SameText(w.instLocation, QStringLiteral("alternate"))
        && !w.instTheme && !w.instKeyTemplates && !w.instLMFonts;
    if (!alternateOnly && !VolumeFound())
        return false;
    return RoomFor(w, KeynotePlan(w));
}

bool ReadyForPowerPointPass(mainWindow& w)
{
    BeginReading();
    return VolumeFound() && RoomFor(w, PowerPointPlan(w));
}

bool ReadyForAddIn(mainWindow& w, const FolderItem& startUp)
{
    BeginReading();
    PassPlan plan;
    plan.Add(Global::cdPPA, startUp);
    // The add-in is the first thing the PowerPoint road writes; the rest of
    // its content needs the system volume, so without one nothing is begun.
    return VolumeFound() && RoomFor(w, plan);
}

} // namespace wizard
