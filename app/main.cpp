#include "app/uApplication.h"
#include "app/uBatch.h"
#include "app/uBatchProgress.h"
#include "app/uCommandLine.h"
#include "app/uCrashReport.h"
#include "app/uGuard.h"
#include "app/uMain.h"
#include "app/uMessageBox.h"
#include "app/uProcessObjects.h"
#include "app/uTestHooks.h"
#include "app/uTranslations.h"
#include "app/uVersion.h"
#include "config/uConfiguration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uDataJobKinds.h"
#include "net/uAnswerLog.h"
#include "resources/uArtwork.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result << QString::fromLocal8Bit(argv[i]);
    return result;
}

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Ends the run while the windows still exist: no job may be freed while its
// thread runs, and a running job may be waiting for a window.
class TWindowsEnd {
public:
    TWindowsEnd() = default;
    ~TWindowsEnd()
    {
        ShutdownJobWorker();
        FreeProgressReport();
    }
    TWindowsEnd(const TWindowsEnd&) = delete;
    TWindowsEnd& operator=(const TWindowsEnd&) = delete;
};

// Start-up and shut-down of the wizard with its windows.
int RunWizard(TNivoraApplication& app)
{
    InitArtwork();
    app.setWindowIcon(ApplicationIcon());
    // Wayland shows the icon of the desktop entry the windows name.
    app.setDesktopFileName(QStringLiteral("nivora-migration"));
    InstallTranslations();
    const TProcessObjects processObjects;
    try {
        // Each data kind asks the configuration whether it is enabled; the
        // configuration must exist before the guard even when none registers.
        RegisterDataJobKinds();
        Configuration();

        if (RunningOfflineInstances() > 0) {
            const TGuardMessage message = GuardMessage();
            ShowMessageBox(nullptr, message.Caption, message.Text, QMessageBox::Information);
            return 0;
        }

        app.setApplicationName(ApplicationTitle());
        // Only the main window's close ends the program (TfrmMain::closeEvent).
        app.setQuitOnLastWindowClosed(false);
        TfrmMain mainWindow;
        const TWindowsEnd windowsEnd;
        mainWindow.show();
        WatchForTest(&mainWindow, QStringLiteral("main"), QString());
        return app.exec();
    } catch (const std::exception& e) {
        ShowCrashReport(&e);
    } catch (...) {
        ShowCrashReport(nullptr);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = Arguments(argc, argv);
    const QString first = args.size() > 1 ? args[1] : QString();

    if (first == QLatin1String("--version")) {
        Print(stdout, ProgramVersion() + QLatin1Char('\n'));
        return 0;
    }
    if (first == QLatin1String("--help")) {
        Print(stdout, UsageText());
        return 0;
    }
    if (first == QLatin1String("--batch") || first == QLatin1String("--preview")) {
        QCoreApplication app(argc, argv);
        return RunBatch(args.mid(1));
    }
    if (first.startsWith(QLatin1String("--"))) {
        // Told as batch mode tells its usage errors, with the same exit code.
        TBatchProgress().UsageError(QStringLiteral("Unbekannte Option: %1").arg(first), UsageText());
        return BatchUsageError;
    }

    SetAnswerLogEnabled(first == QLatin1String("/log"));
    TNivoraApplication app(argc, argv);
    return RunWizard(app);
}
