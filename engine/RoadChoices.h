#pragma once
// What a road is asked to do: the program, install or uninstall, the parts,
// the places. Defaults are what the window's option pages show on arrival:
// for Keynote every part the CD offers (themes and backgrounds only when on
// the CD, Keynote templates and fonts always ticked), for an uninstall
// every part the install log records and the Keynote templates, for
// PowerPoint the default folders under Applications/Lumora.
#include "FolderItem.h"
#include "RoadMachine.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class RoadProgram { Keynote, PowerPoint };
enum class RoadVerb { Install, Uninstall };

// The program's name as a person reads it: "Keynote", "PowerPoint".
QString ProgramName(RoadProgram program);

// The Keynote content, as its options page offers it; an uninstall takes
// Themes, Backgrounds and KeynoteTemplates.
enum class KeynotePart : unsigned {
    Themes = 1,
    Backgrounds = 2,
    KeynoteTemplates = 4,
    Fonts = 8,
};

class KeynoteParts {
public:
    KeynoteParts() = default;
    KeynoteParts(std::initializer_list<KeynotePart> parts);
    static KeynoteParts All();

    bool Has(KeynotePart part) const { return m_bits & unsigned(part); }
    void Set(KeynotePart part, bool on);
    bool Empty() const { return m_bits == 0; }
    friend bool operator==(const KeynoteParts&, const KeynoteParts&) = default;

    // The command line's names: themes, backgrounds, templates, fonts.
    static std::optional<KeynotePart> FromName(const QString& name);
    static QString Name(KeynotePart part);
    // "themes,backgrounds,..." into parts; nullopt with the first unknown
    // name in unknown.
    static std::optional<KeynoteParts> Parse(const QString& list, QString& unknown);

private:
    unsigned m_bits = 0;
};

struct RoadChoices {
    RoadProgram program = RoadProgram::Keynote;
    RoadVerb verb = RoadVerb::Install;
    KeynoteParts parts;   // Keynote only
    // The parts were named (the command line's --parts), not the page's
    // defaults: a named part the CD lacks refuses the run instead of being
    // left out.
    bool partsNamed = false;
    // PowerPoint: the folder holding Office/StartUp/Powerpoint, and the two
    // folders its locations page offers through Browse (nil: the default
    // folders under Applications/Lumora on the volume). backgroundsFolder is
    // also where the Keynote backgrounds go when the Destination page's
    // alternate location was chosen.
    FolderItem office;
    FolderItem backgroundsFolder;
    FolderItem templatesFolder;
    // PowerPoint: the add-in's folder when the window's Office chooser has
    // settled on it (a level missing under Office is asked for); nil: the
    // one under office.
    FolderItem addInFolder;
    // The chooser has copied the add-in there already, into the pass it
    // hands the runner (RoadRunner::Run's begun journal): the plan has no
    // step for it.
    bool addInCopied = false;

    static RoadChoices Defaults(RoadProgram program, RoadVerb verb, const RoadMachine& machine);
};
