#pragma once
// A road's plan, made from what was found and what was chosen before
// anything is written: its steps in the order they run (what each copies
// or removes, from where, to where), the space it needs on each volume, and
// the file whose writing commits the pass. Or a refusal: why the run cannot
// start, with how the window shows it, so every front end refuses alike.
#include "FolderItem.h"
#include "PassPlan.h"
#include "RoadChoices.h"
#include "RoadMachine.h"

#include <QString>
#include <optional>
#include <vector>

enum class RoadStepKind {
    Themes,
    Backgrounds,
    KeynoteTemplates,
    Fonts,
    AddIn,
    PowerPointBackgrounds,
    PowerPointTemplates,
    PowerPointFonts,
    WebUpdater,
    RemoveThemes,
    RemoveBackgrounds,
    RemoveKeynoteTemplates,
};

struct RoadStep {
    RoadStepKind kind;
    FolderItem source;        // the CD's folder; nil for a removal
    FolderItem destination;   // where it goes, or what a removal empties
    bool counted = true;      // a step of its own on the progress line
};

// The window's texts for the refusals it shows.
namespace RoadTexts {
inline const QString kNoVolume = QStringLiteral("Cannot find OS Volume. Select alternate location.");
inline const QString kSelectInstallItems = QStringLiteral("Select items to Install.");
inline const QString kNoBackgroundsOnCd = QStringLiteral("There is no background images in the CD to install. ");
inline const QString kNoOfficeFolder = QStringLiteral("Select Microsoft Office folder");
inline const QString kNoAddIn = QStringLiteral("Enter a Valid path");
} // namespace RoadTexts

struct RoadRefusal {
    enum class Kind {
        NothingChosen,        // neither themes nor backgrounds to install
        NothingToUninstall,   // the install log records nothing: the run is done
        ContentMissing,       // a chosen part is not on the CD
        NoSystemVolume,
        NoSpace,
        NoOfficeFolder,       // no "Office" folder in the one given
        NoStartUpFolder,      // no Office/StartUp/Powerpoint: the window asks for one
        NoAddIn,              // the CD has no add-in folder
    };
    // Where the window says it.
    enum class Shown { MessageSheet, MessageBox, FinishPage, FolderChooser };

    Kind kind;
    Shown shown;
    QString text;   // the window's own words where it has them
};

class RoadPlan {
public:
    static RoadPlan Make(const RoadMachine& machine, const RoadChoices& choices);

    const RoadMachine& Machine() const { return m_machine; }
    const RoadChoices& Choices() const { return m_choices; }
    const std::vector<RoadStep>& Steps() const { return m_steps; }
    const std::optional<RoadRefusal>& Refusal() const { return m_refusal; }
    bool Refused() const { return m_refusal.has_value(); }
    // The copies with their sizes, for the space check and the progress line.
    const PassPlan& Space() const { return m_space; }
    // The file whose writing commits the pass (the install log, pref.txt);
    // nil for an uninstall, which keeps no journal.
    const FolderItem& CommitFile() const { return m_commitFile; }
    // Where the Keynote backgrounds go; PowerPoint's add-in folder.
    const FolderItem& BackgroundsFolder() const { return m_backgroundsFolder; }
    const FolderItem& AddInFolder() const { return m_addInFolder; }
    // How many steps the progress line counts.
    int CountedSteps() const;
    // The check before the pass alone, the last the plan makes: a system
    // volume where the content needs one, room on every volume. The window
    // makes the checks before it on its pages, in its own words, and this
    // one as Continue starts the pass.
    std::optional<RoadRefusal> PassCheck() const;

private:
    void MakeKeynoteInstall();
    void MakeKeynoteUninstall();
    void MakePowerPoint();
    void Add(RoadStepKind kind, const FolderItem& source, const FolderItem& destination, bool counted = true);
    // Sizes the copy steps added (what each writes, per volume), once all
    // are added.
    void MeasureSteps();
    void Refuse(RoadRefusal::Kind kind, RoadRefusal::Shown shown, const QString& text);
    FolderItem OnVolume(const QStringList& names) const;
    // Whether some step writes to the system volume (only Keynote
    // backgrounds bound for a chosen folder do without it).
    bool NeedsVolume() const;

    RoadMachine m_machine;
    RoadChoices m_choices;
    std::vector<RoadStep> m_steps;
    std::optional<RoadRefusal> m_refusal;
    PassPlan m_space;
    FolderItem m_commitFile;
    FolderItem m_backgroundsFolder;
    FolderItem m_addInFolder;
};
