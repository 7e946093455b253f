#include "app/uWizard.h"
#include "app/uApplication.h"
#include "app/uBatchOptions.h"
#include "app/uCommandLine.h"
#include "app/uCrashReport.h"
#include "app/uDisplayWatch.h"
#include "app/uGuard.h"
#include "app/uMain.h"
#include "app/uMessageBox.h"
#include "app/uProcessObjects.h"
#include "app/uTestHooks.h"
#include "app/uTranslations.h"
#include "config/uConfiguration.h"
#include "jobs/uProgressReport.h"
#include "migration/uDataJobKinds.h"
#include "resources/uArtwork.h"
#include <optional>

namespace {

// Start-up and shut-down of the wizard with its windows.
int RunWindows(TNivoraApplication& app, bool answerLog)
{
    InitArtwork();
    app.setWindowIcon(ApplicationIcon());
    // Wayland shows the icon of the desktop entry the windows name.
    app.setDesktopFileName(QStringLiteral("nivora-migration"));
    InstallTranslations();
    try {
        // The configuration first: without it there is nothing to guard or show.
        TProcessObjects processObjects({.AnswerLog = answerLog});
        RegisterDataJobKinds(processObjects.JobRepository());

        if (RunningOfflineInstances() > 0) {
            const TGuardMessage message = GuardMessage(processObjects.Configuration());
            ShowMessageBox(nullptr, message.Caption, message.Text, QMessageBox::Information);
            return BatchOfflineApplicationRuns;
        }

        app.setApplicationName(ApplicationTitle(processObjects.Configuration()));
        // Only the main window's close ends the program (TfrmMain::closeEvent).
        app.setQuitOnLastWindowClosed(false);
        auto& progressReport = processObjects.MakeWindow<TfrmProgressReport>(processObjects.JobWorker());
        auto& mainWindow = processObjects.MakeWindow<TfrmMain>(processObjects, progressReport);
        mainWindow.show();
        WatchForTest(&mainWindow, QStringLiteral("main"), QString());
        return app.exec();
    } catch (const ENoConfigurationResource& e) {
        ShowCrashReport(&e);
        return BatchNoConfiguration;
    } catch (const std::exception& e) {
        ShowCrashReport(&e);
    } catch (...) {
        ShowCrashReport(nullptr);
    }
    return BatchUnexpectedError;
}

} // namespace

int RunWizard(int& argc, char** argv, bool log)
{
    // The wizard asks for the password; none of the programs it starts (the
    // browser, dial-up commands) inherits one from the environment.
    TakeEnvironmentPassword();
    std::optional<TDisplayWatch> displayWatch(std::in_place);
    TNivoraApplication app(argc, argv);
    displayWatch.reset();
    return RunWindows(app, log);
}
