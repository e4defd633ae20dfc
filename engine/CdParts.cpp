/*
 * Maps each CD part to its folder name and the Global property that records it; FolderName and
 * Find scan that table for one part, while RecordAll looks up every row and stores the result.
 */
#include "CdParts.h"
#include "EngineFolders.h"
#include "Global.h"

namespace CdParts {

const std::array<Row, 8>& Table()
{
    // KeynoteBackgrounds and PowerPointBackgrounds share the folder "Backgrounds", so RecordAll
    // looks it up twice.
    static const std::array<Row, 8> table{{
        {CdPart::Themes, "Themes", &Global::cdThemeFolder},
        {CdPart::KeynoteBackgrounds, "Backgrounds", &Global::cdBgFolder},
        {CdPart::AddIn, "PPA", &Global::cdPPA},
        {CdPart::Templates, "Templates", &Global::cdLmTemplatePath},
        {CdPart::PowerPointBackgrounds, "Backgrounds", &Global::cdLMBackgroundPath},
        {CdPart::KeynoteTemplates, "KeynoteTemplates", &Global::cdKeynoteTemplates},
        {CdPart::Fonts, "LumoraFonts", &Global::cdLMFonts},
        {CdPart::WebUpdater, "LumoraWebUpdater", &Global::cdLMWebUpdater},
    }};
    return table;
}

QString FolderName(CdPart part)
{
    for (const Row& row : Table())
        if (row.part == part)
            return QString::fromLatin1(row.folder);
    // A part with no row yields an empty name, which Find passes on unchanged.
    return {};
}

FolderItem Find(CdPart part)
{
    return EngineFolders::CdContent(FolderName(part));
}

void RecordAll()
{
    // Writes through each row's pointer.
    for (const Row& row : Table())
        *row.recorded = EngineFolders::CdContent(QString::fromLatin1(row.folder));
}

} // namespace CdParts
