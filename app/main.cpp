#include "app/uApplication.h"
#include "app/uBatch.h"
#include "app/uBatchOptions.h"
#include "app/uBatchProgress.h"
#include "app/uCommandLine.h"
#include "app/uCrashReport.h"
#include "app/uDisplayWatch.h"
#include "app/uGuard.h"
#include "app/uMain.h"
#include "app/uMessageBox.h"
#include "app/uProcessObjects.h"
#include "app/uTestHooks.h"
#include "app/uTranslations.h"
#include "app/uVersion.h"
#include "config/uConfiguration.h"
#include "jobs/uProgressReport.h"
#include "migration/uDataJobKinds.h"
#include "resources/uArtwork.h"
#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {

QStringList Arguments(int argc, char** argv)
{
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result << QString::fromLocal8Bit(argv[i]);
    return result;
}

// Prints text on stdout; a full disk or a closed pipe is an error, not a success.
int PrintOut(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
        return BatchOk;
    const QString message = QStringLiteral("nivora-migration: Die Standardausgabe kann nicht geschrieben werden: %1\n")
                                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray error = message.toLocal8Bit();
    std::fwrite(error.constData(), 1, size_t(error.size()), stderr);
    return BatchUnexpectedError;
}

// Start-up and shut-down of the wizard with its windows.
int RunWizard(TNivoraApplication& app, bool answerLog)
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

int main(int argc, char** argv)
{
    // System error texts in the user's language, before anything can fail.
    std::setlocale(LC_ALL, "");
    const QStringList args = Arguments(argc, argv);
    TCommand command;
    try {
        command = ParseCommandLine(args);
    } catch (const EUsageError& e) {
        return BatchUsageFailure(args, e.Message());
    }

    switch (command.Action) {
    case TCommand::TAction::Version:
        return PrintOut(ProgramVersion() + QLatin1Char('\n'));
    case TCommand::TAction::Help:
        return PrintOut(command.HelpMode ? ModeUsageText(*command.HelpMode) : UsageText());
    case TCommand::TAction::Batch: {
        QCoreApplication app(argc, argv);
        return RunBatch(command.Batch);
    }
    case TCommand::TAction::Wizard:
        break;
    }

    // The wizard asks for the password; none of the programs it starts (the
    // browser, dial-up commands) inherits one from the environment.
    TakeEnvironmentPassword();
    std::optional<TDisplayWatch> displayWatch(std::in_place);
    TNivoraApplication app(argc, argv);
    displayWatch.reset();
    return RunWizard(app, command.Log);
}
