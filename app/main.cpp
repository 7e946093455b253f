#include "app/uBatch.h"
#include "app/uCommandLine.h"
#include "app/uVersion.h"
#include "app/uWizardModule.h"
#include "platform/uSharedLibrary.h"
#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv)
{
    // System error texts in the user's language, before anything can fail.
    std::setlocale(LC_ALL, "");
    // The system's zone, named once: without TZ, glibc looks at /etc/localtime
    // again at every time conversion, and libzip makes one for every entry.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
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

    try {
        return RunWizardModule(argc, argv, command.Log);
    } catch (const ESharedLibraryError& e) {
        const QString message =
            QStringLiteral("nivora-migration: Die Fenster des Assistenten k\u00f6nnen nicht geladen werden: %1\n")
                .arg(e.Message());
        const QByteArray bytes = message.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        return BatchUnexpectedError;
    }
}
