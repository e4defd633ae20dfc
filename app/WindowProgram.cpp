#include "WindowProgram.h"
#include "CommandLine.h"

#include <QCoreApplication>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace WindowProgram {

int Exec(int argc, char** argv)
{
    // Where this program is: Qt knows it on every system (a link to the
    // program or a PATH lookup resolved).
    QByteArray program;
    {
        QCoreApplication app(argc, argv);
        program = (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kName)).toLocal8Bit();
    }
    std::vector<char*> arguments{program.data()};
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execv(program.constData(), arguments.data());
    std::fprintf(stderr, "lumora-installer: cannot open the window: %s cannot be started (%s); "
                         "lumora-installer --unattended keynote installs without one\n",
                 program.constData(), std::strerror(errno));
    return CommandLine::kNoDisplay;
}

} // namespace WindowProgram
