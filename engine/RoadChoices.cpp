/*
 * Implements the Keynote part set as a bitmask of KeynotePart values, its command-line names
 * through one lookup table, and the default choices a road starts from.
 */
#include "RoadChoices.h"

namespace {

struct PartName {
    KeynotePart part;
    const char* name;
};
// FromName and Name scan this table in order: a name not listed gives nullopt, and a part not
// listed gives an empty string.
constexpr PartName kPartNames[] = {{KeynotePart::Themes, "themes"},
                                   {KeynotePart::Backgrounds, "backgrounds"},
                                   {KeynotePart::KeynoteTemplates, "templates"},
                                   {KeynotePart::Fonts, "fonts"}};

} // namespace

QString ProgramName(RoadProgram program)
{
    return program == RoadProgram::PowerPoint ? QStringLiteral("PowerPoint") : QStringLiteral("Keynote");
}

KeynoteParts::KeynoteParts(std::initializer_list<KeynotePart> parts)
{
    for (KeynotePart part : parts)
        Set(part, true);
}

KeynoteParts KeynoteParts::All()
{
    return {KeynotePart::Themes, KeynotePart::Backgrounds, KeynotePart::KeynoteTemplates, KeynotePart::Fonts};
}

void KeynoteParts::Set(KeynotePart part, bool on)
{
    // Each part is a distinct bit. E.g. with bits 5 (themes and templates), clearing
    // KeynoteTemplates (4) leaves 1 and setting it again gives 5, so repeated sets change nothing.
    m_bits = on ? (m_bits | unsigned(part)) : (m_bits & ~unsigned(part));
}

std::optional<KeynotePart> KeynoteParts::FromName(const QString& name)
{
    for (const PartName& row : kPartNames)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.part;
    return std::nullopt;
}

QString KeynoteParts::Name(KeynotePart part)
{
    for (const PartName& row : kPartNames)
        if (row.part == part)
            return QString::fromLatin1(row.name);
    return {};
}

std::optional<KeynoteParts> KeynoteParts::Parse(const QString& list, QString& unknown)
{
    KeynoteParts parts;
    // Empty words are not dropped: "themes,,fonts" yields an empty word that matches no name, so
    // the whole list is refused with unknown set to an empty string, and so is an empty list.
    for (const QString& word : list.split(QLatin1Char(','))) {
        const std::optional<KeynotePart> part = FromName(word.trimmed());
        if (!part) {
            unknown = word.trimmed();
            return std::nullopt;
        }
        parts.Set(*part, true);
    }
    return parts;
}

RoadChoices RoadChoices::Defaults(RoadProgram program, RoadVerb verb, const RoadMachine& machine)
{
    RoadChoices choices;
    choices.program = program;
    choices.verb = verb;
    // A PowerPoint road keeps an empty part set, and an uninstall never sets Fonts.
    if (program != RoadProgram::Keynote)
        return choices;
    if (verb == RoadVerb::Install) {
        choices.parts.Set(KeynotePart::Themes, machine.Has(CdPart::Themes));
        choices.parts.Set(KeynotePart::Backgrounds, machine.Has(CdPart::KeynoteBackgrounds));
        choices.parts.Set(KeynotePart::KeynoteTemplates, true);
        choices.parts.Set(KeynotePart::Fonts, true);
    } else {
        choices.parts.Set(KeynotePart::Themes, machine.earlier.themes);
        choices.parts.Set(KeynotePart::Backgrounds, machine.earlier.backgrounds);
        choices.parts.Set(KeynotePart::KeynoteTemplates, true);
    }
    return choices;
}
