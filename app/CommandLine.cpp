// Reading the program's arguments.
#include "CommandLine.h"
#include "ColonPath.h"
#include "Folders.h"
#include "LogFile.h"
#include "RoadChoices.h"
#include "RunRecord.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <sys/stat.h>
#include <utility>

namespace {

// One argument: its bytes, which a path keeps (a name need not be valid in
// the locale's encoding), and its text, for everything else.
struct Argument {
    std::string bytes;
    QString text;

    // text decodes the bytes with the locale's 8-bit codec, while bytes stay untouched, so a path
    // built from them names the very file that was passed even when text shows replacement
    // characters.
    explicit Argument(std::string given) : bytes(std::move(given)), text(QString::fromLocal8Bit(bytes)) {}
    bool isEmpty() const { return bytes.empty(); }
};

// The value of "--name VALUE" or "--name=VALUE" at arguments[i]; i moves past
// what was used. nullopt when arguments[i] is another option; an empty
// value when it is missing. The option names are ASCII, so the bytes after
// "--name=" are the value's.
std::optional<Argument> OptionValue(const std::vector<Argument>& arguments, size_t& i, const QString& name)
{
    // Callers try one option name after another at the same i; a name that does not match returns
    // before i changes, so only a match that takes the next argument advances the loop.
    const Argument& argument = arguments[i];
    // Example: "--office=/Apps" with name "--office" gives the bytes from offset 9, "/Apps";
    // "--office=" alone gives an empty value, the same as a missing one.
    if (argument.text.startsWith(name + QLatin1Char('=')))
        return Argument(argument.bytes.substr(name.size() + 1));
    if (argument.text != name)
        return std::nullopt;
    // A following argument that begins with '-' is left for the loop, so "--log --json" reads
    // --log as having no value and --json stays a flag; a value that itself starts with '-' can
    // only be given in the '=' form.
    if (i + 1 < arguments.size() && !arguments[i + 1].text.startsWith(QLatin1Char('-')))
        return arguments[++i];
    // Empty rather than nullopt, so the caller knows the option was present and can report its
    // missing value.
    return Argument(std::string());
}

// The path an option names, as an absolute native path, or the one-line
// reason it cannot be used.
struct PathArgument {
    std::filesystem::path path;
    QString error;
};

// Empty when folder is an existing folder, else the system's reason.
QString NotAFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    // status follows symbolic links, so a link to a folder counts as a folder here.
    const auto status = std::filesystem::status(folder, ec);
    if (!ec && std::filesystem::is_directory(status))
        return QString();
    // No error but no folder either (a regular file, say): not_a_directory supplies the message,
    // so this case never returns an empty reason.
    if (!ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    return QString::fromLocal8Bit(ec.message());
}

// Empty when path can be written in the installer's records as it is, else
// the one-line reason (the path shown escaped, on one line).
QString UnrecordablePath(const QString& what, const std::string& path)
{
    // Checked on the raw bytes, before any resolution, so the reason quotes what was typed,
    // escaped onto one line.
    if (!LogFile::HasControlCharacter(path))
        return QString();
    return QStringLiteral("%1 \"%2\" holds a line break or another control character, which the "
                          "installer's logs and receipts cannot hold; use a path without one")
        .arg(what, QString::fromStdString(LogFile::Escaped(path)));
}

PathArgument ExistingFolder(const QString& name, const Argument& value)
{
    // The checks run in this order, missing value, control characters, then existence, so each
    // error names the first problem found.
    if (value.isEmpty())
        return {{}, QStringLiteral("%1 needs a folder").arg(name)};
    if (const QString why = UnrecordablePath(name, value.bytes); !why.isEmpty())
        return {{}, why};
    const std::filesystem::path folder = ColonPath::Resolved(value.bytes);
    // The message shows the value as typed, with the system's reason in brackets after it.
    const QString why = NotAFolder(folder);
    if (!why.isEmpty())
        return {{}, QStringLiteral("%1 %2 is not a folder (%3)").arg(name, value.text, why)};
    return {folder, {}};
}

// The file --log names: an existing file or a new name in an existing folder.
PathArgument LogFileArgument(const Argument& value)
{
    if (value.isEmpty())
        return {{}, QStringLiteral("--log needs a file")};
    if (const QString why = UnrecordablePath(QStringLiteral("--log"), value.bytes); !why.isEmpty())
        return {{}, why};
    const std::filesystem::path file = ColonPath::Resolved(value.bytes);
    // NotAFolder is empty exactly when the path is an existing folder, so this refuses a folder
    // named as the log.
    if (NotAFolder(file).isEmpty())
        return {{}, QStringLiteral("--log %1 is a folder, not a file").arg(value.text)};
    // The reason LogFile::NotALog gives is passed on after the value as typed.
    if (const QString why = LogFile::NotALog(file); !why.isEmpty())
        return {{}, QStringLiteral("--log %1 cannot be written: %2").arg(value.text, why)};
    // The folder that will hold the file must already exist; nothing is created here.
    const QString why = NotAFolder(file.parent_path());
    if (!why.isEmpty())
        return {{}, QStringLiteral("--log %1: its folder %2 is not a folder (%3)")
                        .arg(value.text, QString::fromLocal8Bit(file.parent_path().native()), why)};
    return {file, {}};
}

// Whether file is the home's run record, as the system resolves both (a
// link or "..", not the text, decides): --log makes its file anew, and the
// home's record would lose the runs before this one.
bool IsHomeRunRecord(const std::filesystem::path& file, const std::filesystem::path& homeOption)
{
    // Without --home, the HOME variable decides, read at parse time before ExportTargets can
    // change it; with neither, no record can be named and the answer is false.
    const char* variable = std::getenv("HOME");
    const std::filesystem::path home = homeOption.empty() ? std::filesystem::path(variable ? variable : "") : homeOption;
    if (home.empty())
        return false;
    const std::filesystem::path record = RunRecord::HomeLogIn(home);
    // Two paths are the same when both exist and share device and inode, which sees through links,
    // ".." and different spellings of one file; a path that stat cannot reach never counts as the
    // same.
    const auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        struct stat first, second;
        return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
            && first.st_ino == second.st_ino;
    };
    // Example: --log naming an existing hard link to the record matches here; a name not yet on
    // disk fails stat and falls to the name-and-folder check below.
    if (same(file, record))
        return true;
    // Not there yet: the same name in the same folder.
    return file.filename() == record.filename() && same(file.parent_path(), record.parent_path());
}

// Only mode and error are set; every other field keeps its default, so callers must test mode
// before reading any path.
CommandLine UsageError(const QString& reason)
{
    CommandLine command;
    command.mode = CommandLine::Mode::UsageError;
    command.error = reason;
    return command;
}

} // namespace

CommandLine CommandLine::Parse(int argc, char** argv)
{
    // std::min skips argv[0] only when it exists: argc 3 yields argv[1] and argv[2], and argc 0
    // yields an empty list instead of reading past the end.
    return Parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

CommandLine CommandLine::Parse(const std::vector<std::string>& given)
{
    // Each string becomes an Argument, which decodes its text once for all the comparisons below.
    const std::vector<Argument> arguments(given.begin(), given.end());
    std::optional<QString> program;
    std::optional<Argument> office;
    CommandLine command;
    // The target options, each with the field its folder goes to.
    const std::pair<QString, std::filesystem::path CommandLine::*> targets[] = {
        {QStringLiteral("--volume"), &CommandLine::volumeFolder},
        {QStringLiteral("--home"), &CommandLine::homeFolder},
        {QStringLiteral("--media"), &CommandLine::mediaFolder},
        {QStringLiteral("--backgrounds"), &CommandLine::backgroundsFolder},
        {QStringLiteral("--templates"), &CommandLine::templatesFolder},
    };
    // Flags take no value: only the exact spelling matches, so "--json=yes" falls through to the
    // unknown-option error.
    const std::pair<QString, bool CommandLine::*> flags[] = {
        {QStringLiteral("--dry-run"), &CommandLine::dryRun},
        {QStringLiteral("--json"), &CommandLine::json},
        {QStringLiteral("--no-wait"), &CommandLine::noWait},
        {QStringLiteral("--contents"), &CommandLine::contents},
    };
    // Each option once: a second one is a mistake (which of the two was
    // meant?), not something to settle by taking the last.
    QStringList seen;
    // One pass, and the first error wins: the loop returns at the first problem, so later
    // arguments, even --help, are never looked at.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i].text;
        // --help and --version end the parse at once and ignore what follows, but only when no
        // earlier argument has already failed.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            CommandLine help;
            help.mode = Mode::Help;
            return help;
        }
        if (argument == QLatin1String("--version")) {
            CommandLine version;
            version.mode = Mode::Version;
            return version;
        }
        // The option part before any '=', so "--log=a" and "--log b" both count as --log for the
        // once-only rule; a value consumed through i never reaches this test.
        const QString option = argument.section(QLatin1Char('='), 0, 0);
        if (option.startsWith(QLatin1String("--"))) {
            if (seen.contains(option))
                return UsageError(QStringLiteral("%1 is given more than once").arg(option));
            seen << option;
        }
        // The program word is kept as text and checked after the loop, once every option is known.
        if (auto value = OptionValue(arguments, i, QStringLiteral("--unattended"))) {
            program = value->text;
            continue;
        }
        // --office is only remembered here; whether it is allowed and whether it names a folder
        // depend on the program, which is settled after the loop.
        if (auto value = OptionValue(arguments, i, QStringLiteral("--office"))) {
            office = *value;
            continue;
        }
        if (auto value = OptionValue(arguments, i, QStringLiteral("--parts"))) {
            if (value->isEmpty())
                return UsageError(QStringLiteral("--parts needs a list: themes,backgrounds,templates,fonts"));
            QString unknown;
            // On failure KeynoteParts::Parse fills unknown with the word it did not know, and the
            // message quotes it.
            const std::optional<KeynoteParts> parts = KeynoteParts::Parse(value->text, unknown);
            if (!parts)
                return UsageError(QStringLiteral("unknown part \"%1\" for --parts (themes, backgrounds, templates, fonts)")
                                      .arg(unknown));
            command.parts = *parts;
            command.partsGiven = true;
            continue;
        }
        bool flag = false;
        for (const auto& [name, field] : flags) {
            if (argument == name) {
                command.*field = true;
                flag = true;
                break;
            }
        }
        if (flag)
            continue;
        if (auto value = OptionValue(arguments, i, QStringLiteral("--log"))) {
            const PathArgument file = LogFileArgument(*value);
            if (!file.error.isEmpty())
                return UsageError(file.error);
            command.logFile = file.path;
            continue;
        }
        // Each target name is offered to OptionValue in turn; the first match stores its resolved
        // folder through the member pointer and ends the search.
        bool target = false;
        for (const auto& [name, field] : targets) {
            if (auto value = OptionValue(arguments, i, name)) {
                const PathArgument folder = ExistingFolder(name, *value);
                if (!folder.error.isEmpty())
                    return UsageError(folder.error);
                command.*field = folder.path;
                target = true;
                break;
            }
        }
        if (target)
            continue;
        // The process serial number the Finder passes to an application it launches.
        if (argument.startsWith(QLatin1String("-psn_")))
            continue;
        // "-psn_" was skipped just above, so any other word starting with a dash here matched no
        // known option.
        if (argument.startsWith(QLatin1Char('-')))
            return UsageError(QStringLiteral("unknown option %1").arg(argument));
        // A bare word is never accepted: values are taken only right after their option, which has
        // already moved i past them.
        return UsageError(QStringLiteral("unexpected argument \"%1\"").arg(argument));
    }

    // Checked after the loop because --home may come after --log; the home given on the command
    // line, not HOME, decides when both exist, as it is the home the run will use.
    if (!command.logFile.empty() && IsHomeRunRecord(command.logFile, command.homeFolder))
        return UsageError(QStringLiteral("--log %1 is the home's own record of every run, which --log would write "
                                         "anew; name another file")
                              .arg(QString::fromLocal8Bit(command.logFile.native())));
    // Window mode accepts only TARGETS and --log; every unattended-only option is refused, and
    // when several were given, the first one in this list is named.
    if (!program) {
        if (office)
            return UsageError(QStringLiteral("--office is only used with --unattended powerpoint"));
        for (const QString& option : {QStringLiteral("--parts"), QStringLiteral("--backgrounds"),
                                      QStringLiteral("--templates"), QStringLiteral("--dry-run"), QStringLiteral("--json"),
                                      QStringLiteral("--no-wait"), QStringLiteral("--contents")})
            if (seen.contains(option))
                return UsageError(QStringLiteral("%1 is only used with --unattended").arg(option));
        return command;
    }
    // Reached with "--unattended" followed by nothing usable, or with "--unattended=".
    if (program->isEmpty())
        return UsageError(QStringLiteral("--unattended needs a program: keynote or powerpoint, or uninstall, or verify"));
    // Matched ignoring case, so "KeyNote" and "KEYNOTE" both choose Keynote.
    if (program->compare(QLatin1String("keynote"), Qt::CaseInsensitive) == 0)
        command.program = Program::Keynote;
    else if (program->compare(QLatin1String("powerpoint"), Qt::CaseInsensitive) == 0)
        command.program = Program::PowerPoint;
    else if (program->compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0)
        command.program = Program::Uninstall;
    else if (program->compare(QLatin1String("verify"), Qt::CaseInsensitive) == 0)
        command.program = Program::Verify;
    else
        return UsageError(QStringLiteral("unknown program \"%1\" for --unattended (keynote or powerpoint, or uninstall, or verify)").arg(*program));
    command.mode = Mode::Unattended;

    // Each option where the window offers its choice, and nowhere else.
    if (command.partsGiven && command.program != Program::Keynote)
        return UsageError(QStringLiteral("--parts is only used with --unattended keynote (the PowerPoint road "
                                         "installs all its content)"));
    // A PowerPoint folder given with any other program is refused, and --backgrounds is named
    // first when both are given.
    for (const auto& [name, folder] : {std::pair{QStringLiteral("--backgrounds"), &command.backgroundsFolder},
                                       std::pair{QStringLiteral("--templates"), &command.templatesFolder}})
        if (!folder->empty() && command.program != Program::PowerPoint)
            return UsageError(QStringLiteral("%1 is only used with --unattended powerpoint").arg(name));
    // --contents belongs to verify alone, while --dry-run is accepted by every program except
    // verify.
    if (command.contents && command.program != Program::Verify)
        return UsageError(QStringLiteral("--contents is only used with --unattended verify"));
    if (command.dryRun && command.program == Program::Verify)
        return UsageError(QStringLiteral("--dry-run is not used with verify, which changes nothing anyway"));

    // Every program but PowerPoint is complete here; --office, even given empty, is refused for
    // them.
    if (command.program != Program::PowerPoint) {
        if (office)
            return UsageError(QStringLiteral("--office is only used with --unattended powerpoint"));
        return command;
    }
    // An empty --office and a missing one get the same message.
    if (!office || office->isEmpty())
        return UsageError(QStringLiteral("--unattended powerpoint needs --office DIR, the Microsoft Office folder"));
    // The Office folder goes through the same checks as the targets: non-empty, free of control
    // characters, an existing folder.
    const PathArgument folder = ExistingFolder(QStringLiteral("--office"), *office);
    if (!folder.error.isEmpty())
        return UsageError(folder.error);
    command.officeFolder = folder.path;
    return command;
}

QString CommandLine::UnrecordableTarget()
{
    // Reads the environment as ExportTargets left it, so options and inherited variables are
    // checked alike; an unset variable is taken as empty and passes.
    for (const char* name : {"LUMORA_VOLUME", "HOME", "LUMORA_MEDIA"}) {
        const char* value = std::getenv(name);
        if (const QString why = UnrecordablePath(QString::fromLatin1(name), value ? value : ""); !why.isEmpty())
            return why;
    }
    // Without LUMORA_MEDIA the CD is beside the program.
    return UnrecordablePath(QStringLiteral("The CD's folder"), GetFolderItem(QString()).NativePath().native());
}

void CommandLine::ExportTargets() const
{
    // Each target folder paired with the variable it overrides.
    const std::pair<const char*, const std::filesystem::path*> variables[] = {
        {"LUMORA_VOLUME", &volumeFolder}, {"HOME", &homeFolder}, {"LUMORA_MEDIA", &mediaFolder}};
    // Only the folders that were given are exported, overwriting any inherited value (setenv's
    // last argument is 1); the rest of the environment is left as it was.
    for (const auto& [name, folder] : variables)
        if (!folder->empty())
            setenv(name, folder->c_str(), 1);
}

QString CommandLine::Version()
{
    // LUMORA_VERSION must expand to a string literal, as QStringLiteral needs one at compile time.
    return QStringLiteral("lumora-installer %1\n").arg(QStringLiteral(LUMORA_VERSION));
}

QString CommandLine::Usage()
{
    // The text ends in a newline, as Version's does, so callers can print either one without
    // adding another.
    return QStringLiteral(
        "Usage: lumora-installer [TARGETS]                   open the installer's window\n"
        "       lumora-installer --unattended keynote [--parts LIST] [OPTIONS]\n"
        "       lumora-installer --unattended powerpoint --office DIR\n"
        "                        [--backgrounds DIR] [--templates DIR] [OPTIONS]\n"
        "       lumora-installer --unattended uninstall [OPTIONS]\n"
        "       lumora-installer --unattended verify [--contents] [TARGETS]\n"
        "\n"
        "Installs the Lumora content from the installation CD. Without --unattended\n"
        "the installer opens its window; with it, no window is opened and no display\n"
        "is needed.\n"
        "\n"
        "  --unattended keynote      install for Keynote: every part the CD offers, into\n"
        "                            the default places\n"
        "  --parts LIST              Keynote only: the parts to install, separated by\n"
        "                            commas: themes, backgrounds, templates, fonts\n"
        "                            (default: all)\n"
        "  --unattended powerpoint   install for PowerPoint; needs --office\n"
        "  --office DIR              the Microsoft Office folder; the add-in goes into\n"
        "                            its Office/StartUp/Powerpoint folder\n"
        "  --backgrounds DIR         PowerPoint only: the folder for the backgrounds\n"
        "                            (default Applications/Lumora/Backgrounds)\n"
        "  --templates DIR           PowerPoint only: the folder for the templates\n"
        "                            (default Applications/Lumora/Templates)\n"
        "  --unattended uninstall    remove what the install log records (Keynote\n"
        "                            themes, backgrounds, Keynote templates); only the\n"
        "                            files the installer wrote are deleted\n"
        "  --unattended verify       check the installed files against the receipts\n"
        "                            (present, kind, size, time); writes nothing\n"
        "  --contents                verify only: also compare the bytes with the CD's\n"
        "  --dry-run                 print what the run would do and write nothing\n"
        "  --json                    one JSON object per event on stdout; the usual\n"
        "                            lines go to stderr\n"
        "  --no-wait                 when another installation is running on the\n"
        "                            volume, end at once instead of waiting for it\n"
        "  --log FILE                write the run's record to FILE as well\n"
        "  --volume DIR              the folder standing for the system volume\n"
        "                            (instead of LUMORA_VOLUME)\n"
        "  --home DIR                the user's home folder (instead of HOME)\n"
        "  --media DIR               the folder holding the CD's Lumora folder\n"
        "                            (instead of LUMORA_MEDIA)\n"
        "  --version                 show the version\n"
        "  -h, --help                show this help\n"
        "\n"
        "TARGETS are --volume, --home and --media; OPTIONS are those and --log,\n"
        "--dry-run, --json and --no-wait.\n"
        "\n"
        "Exit status:\n"
        "  0  installed, removed, nothing to do, verified intact, or the window closed\n"
        "  1  the run ended in error or was refused (the reason is on stderr); verify:\n"
        "     files missing or changed\n"
        "  2  a usage error, or no usable home folder\n"
        "  3  the window could not be opened (no display)\n"
        "  4  another installation is running on the volume and --no-wait was given;\n"
        "     nothing was done\n"
        "\n"
        "Every run that copies or deletes adds its run record to\n"
        "Library/Logs/Lumora Installer.log in the home folder.\n"
        "\n"
        "Environment (--volume, --home and --media win over these):\n"
        "  LUMORA_VOLUME   the folder standing for the system volume (default /)\n"
        "  HOME            the user's home folder; the install log goes into its\n"
        "                  Library/Preferences/Brenwick folder\n"
        "  LUMORA_MEDIA    the folder holding the CD's Lumora folder (default: the\n"
        "                  folder of the program)\n");
}
