// Developer tool: draws each of the wizard's ten pages to <outdir>/page-<n>.png
// (default outdir: "pages"), to look at the layout without a screen, and the
// window as a person sees it around real passes: the Keynote progress page in
// the middle of a pass (page-3-progress.png) and as the pass finishes
// (page-3-finishing.png), inside a big file (page-3-big-file.png) and with
// the stop question open over it (page-3-stop-question.png); a pass stopped
// halfway, while it is undone (page-3-stopping.png) and on its end page
// (page-4-stopped.png); the Welcome page during the start-up's clean-up
// (page-0-recovering.png); and the Office location page refusing a folder
// with its reason (page-7-reason.png).
//
// Usage: QT_QPA_PLATFORM=offscreen render-pages [outdir]
//
// Each page is put in front the way the page panel shows it, without its
// entry actions: those would examine the CD and install. The heading, step
// markers and buttons therefore show the Welcome page's state on every page.
// The volume, home and CD folders point at a throwaway folder, so nothing of
// the machine is read or written besides the PNGs. The pass installs a CD
// made up in that folder, slowed to a CD's pace so the progress line has a
// rate to tell the time left from.
#include "CopyObserver.h"
#include "Dialogs.h"
#include "Global.h"
#include "Interruption.h"
#include "mainWindow.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

bool PointEnvironmentAt(const QTemporaryDir& sandbox)
{
    const std::pair<const char*, const char*> folders[] = {
        {"LUMORA_VOLUME", "MacHD"}, {"HOME", "home"}, {"LUMORA_MEDIA", "media"}};
    for (const auto& [variable, folder] : folders) {
        const QString path = sandbox.filePath(folder);
        if (!QDir().mkpath(path)) {
            std::fprintf(stderr, "render-pages: cannot create the sandbox folder %s\n", qPrintable(path));
            return false;
        }
        setenv(variable, QFile::encodeName(path).constData(), 1);
    }
    return true;
}

bool Save(mainWindow& w, const QString& file)
{
    if (!w.ContainerWidget()->grab().save(file, "PNG")) {
        std::fprintf(stderr, "render-pages: cannot write %s: the PNG could not be encoded or the file opened\n",
                     qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

bool RenderPage(mainWindow& w, int page, const QDir& out)
{
    auto change = std::exchange(w.Pages->Change, nullptr);
    w.Pages->SetValue(page);
    w.Pages->Change = std::move(change);
    QApplication::processEvents();

    return Save(w, out.filePath(QStringLiteral("page-%1.png").arg(page)));
}

// The Welcome page while the start-up cleans up after a killed run.
bool RenderRecovering(mainWindow& w, const QDir& out)
{
    w.ShowPhase(PassPhase::Recovering);
    const bool saved = Save(w, out.filePath(QStringLiteral("page-0-recovering.png")));
    w.ShowPhase(PassPhase::Recovered);
    return saved;
}

// Grabs the window when it shows the given phase.
void GrabAtPhase(mainWindow& w, const QString& phase, const QString& file, bool& saved)
{
    w.phaseShown = [&w, phase, file, &saved](const QString& shown) {
        if (shown == phase)
            saved = Save(w, file);
    };
}

// Slows each file down and, once the given file is written, grabs the
// window, or stops the pass as the stop question's yes does. The copy tells
// it on the pass's own thread: the grab is done on the window's, while the
// copy waits for it.
class MidPassGrab : public CopyObserver {
public:
    MidPassGrab(mainWindow& w, QString file, int atFile) : m_w(w), m_file(std::move(file)), m_at(atFile) {}
    bool saved = false;
    bool stop = false;

    FileResult BeforeWrite(const std::filesystem::path&, bool) override
    {
        QThread::msleep(25);
        return FileResult::success();
    }
    void FileWritten(const std::filesystem::path&, const FileStamp&) override
    {
        if (++m_files != m_at)
            return;
        if (stop) {
            Interruption::Request();
            return;
        }
        const auto grab = [this] { saved = m_w.ContainerWidget()->grab().save(m_file, "PNG"); };
        if (QThread::currentThread() == qApp->thread())
            grab();
        else
            QMetaObject::invokeMethod(qApp, grab, Qt::BlockingQueuedConnection);
    }

private:
    mainWindow& m_w;
    QString m_file;
    int m_at;
    int m_files = 0;
};

// The window and the stop question's box over it, as a person without a
// window manager sees them: the box is a window of its own, drawn here at
// its place on the screen.
class QuestionGrab : public DialogDriver {
public:
    explicit QuestionGrab(mainWindow& w, QString file) : m_w(w), m_file(std::move(file)) {}
    bool saved = false;

    FolderItem SelectFolder() override { return {}; }
    void MsgBox(const QString&) override {}
    bool Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear) override
    {
        QPushButton* yesButton = nullptr;
        const std::unique_ptr<QMessageBox> box = QuestionBox(text, yes, no, keepClear, &yesButton);
        box->show();
        QApplication::processEvents();
        QWidget* window = m_w.ContainerWidget();
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        const QRect boxArea(box->pos() - origin, box->size());
        const QRect all = window->rect() | boxArea;
        QPixmap canvas(all.size());
        canvas.fill(Qt::darkGray);
        QPainter painter(&canvas);
        painter.drawPixmap(-all.topLeft(), window->grab());
        painter.drawPixmap(boxArea.topLeft() - all.topLeft(), box->grab());
        painter.end();
        saved = canvas.save(m_file, "PNG");
        if (saved)
            std::printf("%s\n", qPrintable(m_file));
        return false;   // Go On
    }

private:
    mainWindow& m_w;
    QString m_file;
};

// Inside the big file: the pass's thread, at its chunks, is slowed to a
// CD's pace; at the given chunk the window is grabbed once the page shows
// the file, then the stop question is asked (and answered Go On).
struct BigFileGrab {
    static inline mainWindow* window = nullptr;
    static inline QString file;
    static inline QString bigName;
    static inline int chunks = 0;
    static inline int at = 0;
    static inline bool saved = false;

    static void AtChunk()
    {
        QThread::msleep(15);
        if (++chunks != at)
            return;
        QMetaObject::invokeMethod(qApp, [] {
            for (int round = 0; round < 200 && !window->lblProgressLine->Text().endsWith(bigName); ++round) {
                QApplication::processEvents();
                QThread::msleep(5);
            }
            saved = window->ContainerWidget()->grab().save(file, "PNG");
            if (saved)
                std::printf("%s\n", qPrintable(file));
            window->StopRequested();
        }, Qt::BlockingQueuedConnection);
    }
};

bool MakeContent(const QString& folder, int files, int bytes, const char* suffix)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray data(bytes, 'L');
    for (int i = 1; i <= files; ++i) {
        QFile file(QStringLiteral("%1/Lumora %2%3").arg(folder).arg(i, 3, 10, QLatin1Char('0')).arg(QLatin1String(suffix)));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
    }
    return true;
}

// A Keynote installation from the Program choice page on.
void RunKeynotePass(mainWindow& w)
{
    w.movingForward = true;
    w.Pages->SetValue(5);
    w.rbdKeyNote->SetValue(true);
    for (int press = 0; press < 3; ++press)   // to the options, the destination, the pass
        w.continueButton->Push();
}

// A Keynote installation grabbed halfway through its backgrounds and as it
// finishes.
bool RenderProgress(const QTemporaryDir& sandbox, const QDir& out)
{
    const QString cd = sandbox.filePath(QStringLiteral("media/Lumora"));
    QFile big(cd + QStringLiteral("/Backgrounds/Lumora Zenith Panorama.jpg"));   // the last of its step
    if (!MakeContent(cd + QStringLiteral("/Themes"), 30, 96 * 1024, ".kth")
        || !MakeContent(cd + QStringLiteral("/Backgrounds"), 60, 512 * 1024, ".jpg")
        || !big.open(QIODevice::WriteOnly) || big.write(QByteArray(160 << 20, 'Z')) != (160 << 20) || !big.flush()
        || !MakeContent(cd + QStringLiteral("/KeynoteTemplates"), 20, 128 * 1024, ".key")
        || !MakeContent(cd + QStringLiteral("/LumoraFonts"), 10, 48 * 1024, ".ttf")
        || !QDir().mkpath(sandbox.filePath(QStringLiteral("MacHD/Library/Preferences")))) {
        std::fprintf(stderr, "render-pages: cannot make the CD for the progress page\n");
        return false;
    }
    big.close();
    mainWindow& w = mainWindow::instance();
    const QString file = out.filePath(QStringLiteral("page-3-progress.png"));
    MidPassGrab grab(w, file, 60);
    CopyEvents::Listening listening(grab);
    bool finishing = false;
    GrabAtPhase(w, PassPhaseText::kFinishing, out.filePath(QStringLiteral("page-3-finishing.png")), finishing);
    BigFileGrab::window = &w;
    BigFileGrab::file = out.filePath(QStringLiteral("page-3-big-file.png"));
    BigFileGrab::bigName = QStringLiteral("Panorama.jpg");
    BigFileGrab::at = 60;
    Interruption::SetCheckPointHook(BigFileGrab::AtChunk);
    QuestionGrab question(w, out.filePath(QStringLiteral("page-3-stop-question.png")));
    SetDialogDriver(&question);
    RunKeynotePass(w);
    SetDialogDriver(nullptr);
    Interruption::SetCheckPointHook(nullptr);
    w.phaseShown = nullptr;
    if (!BigFileGrab::saved || !question.saved) {
        std::fprintf(stderr, "render-pages: the big file or the stop question was not grabbed\n");
        return false;
    }
    if (!grab.saved) {
        std::fprintf(stderr, "render-pages: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return finishing;
}

// The same installation onto an empty volume in a new window, stopped
// halfway through its backgrounds: grabbed while it is undone and on its
// end page.
bool RenderStop(const QTemporaryDir& sandbox, const QDir& out)
{
    const QString volume = sandbox.filePath(QStringLiteral("MacHD2"));
    const QString home = sandbox.filePath(QStringLiteral("home2"));
    if (!QDir().mkpath(volume + QStringLiteral("/Library/Preferences")) || !QDir().mkpath(home)) {
        std::fprintf(stderr, "render-pages: cannot make the volume for the stopped pass\n");
        return false;
    }
    setenv("LUMORA_VOLUME", QFile::encodeName(volume).constData(), 1);
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    Global::Reset();

    mainWindow& w = mainWindow::instance();
    MidPassGrab stop(w, QString(), 60);
    stop.stop = true;
    CopyEvents::Listening listening(stop);
    bool stopping = false;
    GrabAtPhase(w, PassPhaseText::kStopping, out.filePath(QStringLiteral("page-3-stopping.png")), stopping);
    RunKeynotePass(w);
    w.phaseShown = nullptr;
    Interruption::Clear();
    return stopping && Save(w, out.filePath(QStringLiteral("page-4-stopped.png")));
}

// The Office location page after a folder without Office in it was chosen:
// the design's texts and, under them, the reason.
bool RenderChooserReason(const QTemporaryDir& sandbox, const QDir& out)
{
    const QString notOffice = sandbox.filePath(QStringLiteral("MacHD/Applications/Microsoft Word"));
    if (!QDir().mkpath(notOffice)) {
        std::fprintf(stderr, "render-pages: cannot make the folder for the chooser\n");
        return false;
    }
    mainWindow& w = mainWindow::instance();
    ScriptedDialogs answers;
    answers.folderAnswers.push_back(FolderItem(std::filesystem::path(QFile::encodeName(notOffice).toStdString())));
    SetDialogDriver(&answers);
    w.Pages->SetValue(wizard::OfficeLocation);
    w.LMBrowse_Action();
    SetDialogDriver(nullptr);
    QApplication::processEvents();
    return Save(w, out.filePath(QStringLiteral("page-7-reason.png")));
}

// Closes the window and lets the event loop destroy it.
void CloseWindow(mainWindow& w)
{
    w.Close();
    for (int round = 0; round < 10 && mainWindow::IsOpen(); ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    const QString outdir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pages");
    if (!QDir().mkpath(outdir)) {
        std::fprintf(stderr, "render-pages: cannot create the output folder %s\n", qPrintable(outdir));
        return 1;
    }
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "render-pages: cannot create a temporary folder: %s\n",
                     qPrintable(sandbox.errorString()));
        return 1;
    }
    if (!PointEnvironmentAt(sandbox))
        return 1;

    mainWindow& w = mainWindow::instance();
    bool ok = RenderRecovering(w, QDir(outdir));
    for (int page = 0; page < w.Pages->PageCount(); ++page)
        ok = RenderPage(w, page, QDir(outdir)) && ok;
    ok = RenderProgress(sandbox, QDir(outdir)) && ok;
    CloseWindow(w);
    ok = RenderStop(sandbox, QDir(outdir)) && ok;
    if (mainWindow::IsOpen())
        CloseWindow(mainWindow::instance());
    ok = RenderChooserReason(sandbox, QDir(outdir)) && ok;
    if (mainWindow::IsOpen())
        CloseWindow(mainWindow::instance());
    return ok ? 0 : 1;
}
