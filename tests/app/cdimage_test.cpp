// The CD image as a publisher makes it: cmake --install lays it out, and the
// installer run from there finds its content beside it; cpack packs the same
// layout.
#include "ProgramRun.h"

namespace fs = std::filesystem;

namespace {

class CDImage : public ::testing::Test, protected Machine {
protected:
    // Runs a tool of the build (cmake, cpack) in the build folder.
    static Outcome Tool(const char* variable, const QStringList& arguments)
    {
        const QString tool = qEnvironmentVariable(variable);
        const QString build = qEnvironmentVariable("LUMORA_BUILD_DIR");
        if (tool.isEmpty() || build.isEmpty()) {
            ADD_FAILURE() << variable << " and LUMORA_BUILD_DIR are not set (CTest sets them)";
            return {};
        }
        QProcess process;
        process.setWorkingDirectory(build);
        process.start(tool, arguments);
        process.waitForFinished(300000);
        Outcome outcome;
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }
};

TEST_F(CDImage, InstalledImageRunsTheKeynoteRoadFromItsOwnFolder)
{
    const fs::path image = sandbox.root / "Lumora CD";
    const Outcome installed = Tool("LUMORA_CMAKE", {"--install", ".", "--prefix", Path(image)});
    ASSERT_EQ(installed.status, 0) << installed.out.toStdString() << installed.err.toStdString();

    // The installer, the window's program it starts, its content folder and
    // the read-me, nothing else.
    QStringList top;
    for (const auto& entry : fs::directory_iterator(image))
        top << QString::fromStdString(entry.path().filename().string());
    top.sort();
    EXPECT_EQ(top, QStringList({"Lumora", "README.txt", "lumora-installer", "lumora-wizard"}));
    const fs::path source = fs::path(LUMORA_SOURCE_DIR) / "media" / "Lumora";
    EXPECT_EQ(Sandbox::Tree(image / "Lumora"), Sandbox::Tree(source));

    // Run from anywhere, with no CD named: the content comes from beside it.
    const Outcome run = RunProgram(Path(image / "lumora-installer"), {"--unattended", "keynote"},
                                   [](QProcessEnvironment& env) { env.remove("LUMORA_MEDIA"); });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(InOrder(run.out, {"Installation in Progress\n", "Installation Successful\n"})) << run.out.toStdString();
    const fs::path themes = sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora";
    EXPECT_EQ(Sandbox::Tree(themes), Sandbox::Tree(source / "Themes"));
    EXPECT_EQ(Sandbox::Tree(sandbox.volume / "Applications" / "Lumora" / "Backgrounds"),
              Sandbox::Tree(source / "Backgrounds"));
}

TEST_F(CDImage, CPackPacksTheSameLayoutInOneFolder)
{
    const Outcome packed = Tool("LUMORA_CPACK", {"-G", "TGZ", "-B", Path(sandbox.root)});
    ASSERT_EQ(packed.status, 0) << packed.out.toStdString() << packed.err.toStdString();
    const fs::path archive = sandbox.root / "Lumora-CD-1.0.tar.gz";
    ASSERT_TRUE(fs::exists(archive)) << Sandbox::Tree(sandbox.root);

    QProcess tar;
    tar.start("tar", {"-tzf", Path(archive)});
    ASSERT_TRUE(tar.waitForFinished(60000));
    const QStringList names = QString::fromUtf8(tar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const char* name : {"Lumora-CD-1.0/lumora-installer", "Lumora-CD-1.0/README.txt",
                             "Lumora-CD-1.0/Lumora/Themes/Lumora Azure.kth",
                             "Lumora-CD-1.0/Lumora/PPA/Lumora Toolbar.ppa"})
        EXPECT_TRUE(names.contains(name)) << name << " missing from:\n" << names.join('\n').toStdString();
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith("Lumora-CD-1.0/")) << name.toStdString();
}

} // namespace
