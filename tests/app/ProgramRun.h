#pragma once
// The built lumora-installer run in a process of its own on a sandbox
// machine, as an administrator or a script runs it: its exit status, what it
// prints, and (through the sandbox) what it leaves on disk.
#include "Sandbox.h"
#include "SmallVolume.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace program_run {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The texts appear in this order in output, each after the one before.
inline ::testing::AssertionResult InOrder(const QString& output, const QStringList& texts)
{
    qsizetype from = 0;
    for (const QString& text : texts) {
        const qsizetype at = output.indexOf(text, from);
        if (at < 0)
            return ::testing::AssertionFailure()
                << "\"" << text.toStdString() << "\" missing (in order) from:\n" << output.toStdString();
        from = at + text.size();
    }
    return ::testing::AssertionSuccess();
}

// One machine: a sandbox whose system volume has its Library and
// Preferences folders, and the program run on it.
class Machine {
public:
    Machine() { fs::create_directories(sandbox.volume / "Library" / "Preferences"); }

    // Runs lumora-installer with the sandbox's volume, home and CD, and
    // without any display or platform choice: the unattended mode must
    // need none. adjust may change that environment before the run.
    Outcome RunInstaller(const QStringList& arguments,
                         const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        const char* bin = std::getenv("LUMORA_BUILD_BIN");
        if (!bin) {
            ADD_FAILURE() << "LUMORA_BUILD_BIN is not set (CTest sets it)";
            return {};
        }
        return RunProgram(QString::fromLocal8Bit(bin) + QStringLiteral("/lumora-installer"), arguments, adjust);
    }

    // The same with the program at this path.
    Outcome RunProgram(const QString& program, const QStringList& arguments,
                       const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert("LUMORA_VOLUME", Path(sandbox.volume));
        env.insert("HOME", Path(sandbox.home));
        env.insert("LUMORA_MEDIA", Path(sandbox.media));
        // The installer's words hold ™, · and …, which it writes only to a
        // UTF-8 terminal; a test that wants another locale says so.
        env.insert("LC_ALL", "C.UTF-8");
        if (adjust)
            adjust(env);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(sandbox.root.string()));
        process.start(program, arguments);
        // A guard against a run that waits for a person, not a time limit
        // on the installation.
        if (!process.waitForFinished(waitMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " did not end: " << arguments.join(' ').toStdString();
        }
        Outcome outcome;
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // The same on a terminal: stdout and stderr are a pseudo-terminal, whose
    // text (with its "\r\n" line ends) comes back as one string.
    Outcome RunInstallerOnTerminal(const QStringList& arguments)
    {
        const QByteArray program = qgetenv("LUMORA_BUILD_BIN") + "/lumora-installer";
        std::vector<QByteArray> args{program};
        for (const QString& argument : arguments)
            args.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid < 0) {
            ADD_FAILURE() << "forkpty failed";
            return {};
        }
        if (pid == 0) {
            setenv("LUMORA_VOLUME", sandbox.volume.c_str(), 1);
            setenv("HOME", sandbox.home.c_str(), 1);
            setenv("LUMORA_MEDIA", sandbox.media.c_str(), 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("QT_QPA_PLATFORM");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (chdir(sandbox.root.c_str()) == 0)
                execv(argv[0], argv.data());
            _exit(127);
        }
        QByteArray text;
        char buffer[4096];
        for (;;) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 120000) <= 0) {   // a guard against a run that waits
                kill(pid, SIGKILL);
                ADD_FAILURE() << "lumora-installer did not end on the terminal";
                break;
            }
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;   // EIO once the program and its terminal are gone
            text.append(buffer, n);
        }
        close(master);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        Outcome outcome;
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        outcome.out = QString::fromUtf8(text);
        return outcome;
    }

    // An Office folder as the Office location chooser expects it.
    fs::path MakeOffice()
    {
        const fs::path office = sandbox.root / "Microsoft Office 2004";
        fs::create_directories(office / "Office" / "StartUp" / "Powerpoint");
        return office;
    }

    static QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

    fs::path Lumora() const { return sandbox.volume / "Applications" / "Lumora"; }

    Sandbox sandbox;
    // How long RunProgram waits before it kills the run and fails the test;
    // a test of something that could block sets a shorter one.
    int waitMs = 120000;
    std::vector<std::unique_ptr<SmallVolume>> mounts;   // over the sandbox's folders, undone first
};

} // namespace program_run

using program_run::InOrder;
using program_run::Machine;
using program_run::Outcome;
