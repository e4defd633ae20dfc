#include "PassPreflight.h"
#include "ContentManifest.h"
#include "Dialogs.h"
#include "Global.h"
#include "mainWindow.h"
#include "mainWindowSupport.h"
#include "messageWindow.h"

namespace wizard {

namespace {

// Tells a refusal of the check before the pass where the plan says.
bool Refused(mainWindow& w, const std::optional<RoadRefusal>& refusal)
{
    if (!refusal)
        return false;
    if (refusal->shown == RoadRefusal::Shown::MessageSheet) {
        messageWindow::instance().lblMessage->SetText(refusal->text);
        messageWindow::instance().ShowModalWithin(w);
    } else {
        MsgBox(refusal->text);
    }
    return true;
}

// A road's CD folders are read once, from the first look at them (the
// Keynote options page's sizes, or these checks) to the end of its pass, so
// what the checks measured is what the pass copies.
void BeginReading()
{
    if (!ContentManifest::InPass())
        ContentManifest::BeginPass();
}

} // namespace

RoadChoices KeynoteChoices(const mainWindow& w)
{
    RoadChoices choices;
    choices.program = RoadProgram::Keynote;
    KeynoteParts& parts = choices.parts;
    if (SameText(w.instType, QStringLiteral("install"))) {
        parts.Set(KeynotePart::Themes, w.instTheme);
        parts.Set(KeynotePart::Backgrounds, w.instBg);
        parts.Set(KeynotePart::KeynoteTemplates, w.instKeyTemplates);
        parts.Set(KeynotePart::Fonts, w.instLMFonts);
    } else {
        choices.verb = RoadVerb::Uninstall;
        parts.Set(KeynotePart::Themes, w.uninstTheme);
        parts.Set(KeynotePart::Backgrounds, w.uninstBg);
        parts.Set(KeynotePart::KeynoteTemplates, w.uninstallKeynoteTempl);
    }
    if (SameText(w.instLocation, QStringLiteral("alternate")) && !Global::alternatLoc.IsNil())
        choices.backgroundsFolder = Global::alternatLoc.Child(QStringLiteral("BrenwickBackgrounds"));
    return choices;
}

RoadChoices PowerPointChoices(const mainWindow& w)
{
    RoadChoices choices;
    choices.program = RoadProgram::PowerPoint;
    choices.addInFolder = Global::ppaFolder;
    choices.addInCopied = true;   // by the Office location chooser
    if (!w.rbdDefault->Value()) {
        choices.backgroundsFolder = Global::LmBackgroundPath;
        choices.templatesFolder = Global::LMTemplatePath;
    }
    return choices;
}

RoadPlan KeynoteRoad(const mainWindow& w)
{
    return RoadPlan::Make(RoadMachine::Recorded(), KeynoteChoices(w));
}

RoadPlan PowerPointRoad(const mainWindow& w)
{
    return RoadPlan::Make(RoadMachine::Recorded(), PowerPointChoices(w));
}

bool ReadyForKeynotePass(mainWindow& w)
{
    BeginReading();
    return !Refused(w, KeynoteRoad(w).PassCheck());
}

bool ReadyForPowerPointPass(mainWindow& w)
{
    BeginReading();
    return !Refused(w, PowerPointRoad(w).PassCheck());
}

// The add-in is the first thing the PowerPoint road writes; the rest of its
// content needs the system volume, so without one nothing is begun. Its
// room is checked alone: the rest is checked as the pass starts, once its
// folders are chosen.
bool ReadyForAddIn(mainWindow& w, const FolderItem& startUp)
{
    BeginReading();
    if (!IsPresent(Global::osVolume)) {
        MsgBox(kNoVolumeMessage);
        return false;
    }
    PassPlan plan;
    plan.Add(Global::cdPPA, startUp);
    const QString shortage = plan.SpaceShortage(Global::osVolume);
    return !Refused(w, shortage.isEmpty() ? std::nullopt
                                          : std::optional<RoadRefusal>({RoadRefusal::Kind::NoSpace,
                                                                        RoadRefusal::Shown::MessageSheet, shortage}));
}

} // namespace wizard
