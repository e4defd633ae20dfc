#include "RoadPlan.h"
#include "ContentManifest.h"
#include "EngineFolders.h"
#include "Folders.h"
#include "Installer.h"
#include "ThemeInstallLog.h"

using EngineFolders::FolderChain;
using EngineFolders::IsPresent;

namespace {

const QStringList kLumora{"Applications", "Lumora"};

QStringList UnderLumora(const char* name)
{
    return kLumora + QStringList{QString::fromLatin1(name)};
}

} // namespace

RoadPlan RoadPlan::Make(const RoadMachine& machine, const RoadChoices& choices)
{
    RoadPlan plan;
    plan.m_machine = machine;
    plan.m_choices = choices;
    if (choices.program == RoadProgram::PowerPoint)
        plan.MakePowerPoint();
    else if (choices.verb == RoadVerb::Uninstall)
        plan.MakeKeynoteUninstall();
    else
        plan.MakeKeynoteInstall();
    return plan;
}

int RoadPlan::CountedSteps() const
{
    return int(std::count_if(m_steps.begin(), m_steps.end(), [](const RoadStep& step) { return step.counted; }));
}

FolderItem RoadPlan::OnVolume(const QStringList& names) const
{
    return m_machine.volume.IsNil() ? FolderItem() : FolderChain(m_machine.volume, names);
}

void RoadPlan::Add(RoadStepKind kind, const FolderItem& source, const FolderItem& destination, bool counted)
{
    m_steps.push_back({kind, source, destination, counted});
}

void RoadPlan::MeasureSteps()
{
    // The CD folders are measured one after the other: read side by side
    // first.
    std::vector<FolderItem> sources;
    for (const RoadStep& step : m_steps)
        if (step.kind < RoadStepKind::RemoveThemes)
            sources.push_back(step.source);
    ContentManifest::ReadAhead(sources);
    // The web updater's folder goes into Applications/Lumora under its own
    // name: what is there already is compared below that name.
    for (const RoadStep& step : m_steps)
        if (step.kind < RoadStepKind::RemoveThemes)
            m_space.Add(step.source, step.destination, step.counted, step.kind == RoadStepKind::WebUpdater);
}

bool RoadPlan::NeedsVolume() const
{
    const bool backgroundsOnly = m_choices.parts == KeynoteParts{KeynotePart::Backgrounds};
    return m_choices.program != RoadProgram::Keynote || !backgroundsOnly || m_choices.backgroundsFolder.IsNil();
}

std::optional<RoadRefusal> RoadPlan::PassCheck() const
{
    using Kind = RoadRefusal::Kind;
    using Shown = RoadRefusal::Shown;
    if (m_machine.volume.IsNil() && NeedsVolume())
        return RoadRefusal{Kind::NoSystemVolume, Shown::MessageBox, RoadTexts::kNoVolume};
    if (const QString shortage = m_space.SpaceShortage(m_machine.volume); !shortage.isEmpty())
        return RoadRefusal{Kind::NoSpace, Shown::MessageSheet, shortage};
    return std::nullopt;
}

void RoadPlan::Refuse(RoadRefusal::Kind kind, RoadRefusal::Shown shown, const QString& text)
{
    if (!m_refusal)
        m_refusal = RoadRefusal{kind, shown, text};
}

// The checks come in the order the window makes them: the options page's
// choice, the Destination page's look at the CD, then the check before the
// pass (a system volume, room on every volume).
void RoadPlan::MakeKeynoteInstall()
{
    const KeynoteParts& parts = m_choices.parts;
    m_commitFile = ThemeInstallLog::File();
    m_backgroundsFolder =
        m_choices.backgroundsFolder.IsNil() ? OnVolume(UnderLumora("Backgrounds")) : m_choices.backgroundsFolder;
    if (parts.Has(KeynotePart::Themes))
        Add(RoadStepKind::Themes, m_machine.Cd(CdPart::Themes),
            FolderChain(SpecialFolder::Library(), {"Application Support", "Keynote", "Themes", "Lumora"}));
    if (parts.Has(KeynotePart::Backgrounds))
        Add(RoadStepKind::Backgrounds, m_machine.Cd(CdPart::KeynoteBackgrounds), m_backgroundsFolder);
    if (parts.Has(KeynotePart::KeynoteTemplates))
        Add(RoadStepKind::KeynoteTemplates, m_machine.Cd(CdPart::KeynoteTemplates), OnVolume(UnderLumora("KeynoteTemplates")));
    if (parts.Has(KeynotePart::Fonts))
        Add(RoadStepKind::Fonts, m_machine.Cd(CdPart::Fonts), OnVolume(UnderLumora("LumoraFonts")));
    MeasureSteps();

    using Kind = RoadRefusal::Kind;
    using Shown = RoadRefusal::Shown;
    if (!parts.Has(KeynotePart::Themes) && !parts.Has(KeynotePart::Backgrounds))
        Refuse(Kind::NothingChosen, Shown::MessageSheet, RoadTexts::kSelectInstallItems);
    // The window offers themes and backgrounds only when on the CD, and
    // ticks the Keynote templates and fonts whatever it holds; parts chosen
    // by name must all be there.
    const auto missing = [](CdPart part) {
        const FolderItem media = GetFolderItem(QString());
        return EngineFolders::MissingSource(FolderChain(media, {"Lumora", CdParts::FolderName(part)})).Text();
    };
    if (parts.Has(KeynotePart::Themes) && !m_machine.Has(CdPart::Themes))
        Refuse(Kind::ContentMissing, Shown::FinishPage, missing(CdPart::Themes));
    if (parts.Has(KeynotePart::Backgrounds) && !m_machine.Has(CdPart::KeynoteBackgrounds))
        Refuse(Kind::ContentMissing, Shown::FinishPage, RoadTexts::kNoBackgroundsOnCd.trimmed());
    for (const auto& [part, cd] : {std::pair{KeynotePart::KeynoteTemplates, CdPart::KeynoteTemplates},
                                   std::pair{KeynotePart::Fonts, CdPart::Fonts}}) {
        if (m_choices.partsNamed && parts.Has(part) && !m_machine.Has(cd))
            Refuse(Kind::ContentMissing, Shown::FinishPage, missing(cd));
    }
    if (const auto refusal = PassCheck())
        Refuse(refusal->kind, refusal->shown, refusal->text);
}

// Every part the log records; nothing recorded, nothing to do.
void RoadPlan::MakeKeynoteUninstall()
{
    const KeynoteParts& parts = m_choices.parts;
    if (parts.Has(KeynotePart::Themes))
        Add(RoadStepKind::RemoveThemes, {}, m_machine.earlier.themesFolder);
    if (parts.Has(KeynotePart::Backgrounds))
        Add(RoadStepKind::RemoveBackgrounds, {}, m_machine.earlier.backgroundsFolder);
    if (parts.Has(KeynotePart::KeynoteTemplates))
        Add(RoadStepKind::RemoveKeynoteTemplates, {}, OnVolume(UnderLumora("KeynoteTemplates")));
    if (!m_machine.earlier.themes && !m_machine.earlier.backgrounds)
        Refuse(RoadRefusal::Kind::NothingToUninstall, RoadRefusal::Shown::FinishPage,
               QStringLiteral("Nothing to uninstall: the install log records no Lumora themes or backgrounds"));
}

// The Office location chooser's checks (the Office folder, its start-up
// folders, the CD's add-in), then the check before the pass. The window
// checks the add-in's room before copying it and the rest's afterwards; a
// plan checks the whole road at once, so nothing is begun that cannot end.
void RoadPlan::MakePowerPoint()
{
    using Kind = RoadRefusal::Kind;
    using Shown = RoadRefusal::Shown;
    m_commitFile = Installer::PrefFileOn(m_machine.volume);
    const FolderItem& office = m_choices.office;
    const FolderItem officeFolder = office.IsNil() ? FolderItem() : office.Child(QStringLiteral("Office"));
    m_addInFolder = FolderChain(officeFolder, {"StartUp", "Powerpoint"});
    if (!m_choices.addInFolder.IsNil())
        m_addInFolder = m_choices.addInFolder;
    else if (officeFolder.IsNil() || !officeFolder.Exists())
        Refuse(Kind::NoOfficeFolder, Shown::MessageBox, RoadTexts::kNoOfficeFolder);
    else if (!EngineFolders::IsFolder(m_addInFolder))
        Refuse(Kind::NoStartUpFolder, Shown::FolderChooser,
               QStringLiteral("the installer asks for another folder after %1 (it looks for Office/StartUp/Powerpoint "
                              "inside it); an unattended run cannot choose one")
                   .arg(office.NativePath().c_str()));
    const FolderItem addIn = m_machine.Cd(CdPart::AddIn);
    if (!EngineFolders::IsFolder(addIn) || addIn.Count() == 0)
        Refuse(Kind::NoAddIn, Shown::MessageBox, RoadTexts::kNoAddIn);

    const FolderItem backgrounds =
        m_choices.backgroundsFolder.IsNil() ? OnVolume(UnderLumora("Backgrounds")) : m_choices.backgroundsFolder;
    const FolderItem templates =
        m_choices.templatesFolder.IsNil() ? OnVolume(UnderLumora("Templates")) : m_choices.templatesFolder;
    m_backgroundsFolder = backgrounds;
    if (!m_choices.addInCopied)
        Add(RoadStepKind::AddIn, addIn, m_addInFolder, false);
    Add(RoadStepKind::PowerPointBackgrounds, m_machine.Cd(CdPart::PowerPointBackgrounds), backgrounds);
    Add(RoadStepKind::PowerPointTemplates, m_machine.Cd(CdPart::Templates), templates);
    Add(RoadStepKind::PowerPointFonts, m_machine.Cd(CdPart::Fonts), OnVolume(UnderLumora("LumoraFonts")));
    Add(RoadStepKind::WebUpdater, m_machine.Cd(CdPart::WebUpdater), OnVolume(kLumora), false);
    MeasureSteps();

    if (const auto refusal = PassCheck())
        Refuse(refusal->kind, refusal->shown, refusal->text);
}
