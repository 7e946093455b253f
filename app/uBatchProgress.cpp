#include "app/uBatchProgress.h"
#include <cstdio>
#include <unistd.h>

QString LfLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TBatchProgress::TBatchProgress() : FTerminal(isatty(STDERR_FILENO) == 1) {}

void TBatchProgress::Write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void TBatchProgress::EndBar()
{
    if (FBarShown)
        Write(QStringLiteral("\n"));
    FBarShown = false;
    FLastPercent = -1;
}

void TBatchProgress::JobStarted(const QString& name)
{
    EndBar();
    FLastText.clear();
    Write(QStringLiteral("== %1\n").arg(name));
}

void TBatchProgress::Progress(const TTaskEventInfo& info)
{
    if (info.Kind == TaskEventWarning) {
        Warning(info.Text);
        return;
    }
    if (info.Position >= 0 && info.Max > 0) {
        const int percent = int(qint64(info.Position) * 100 / info.Max);
        if (percent == FLastPercent)
            return;
        FLastPercent = percent;
        if (FTerminal) {
            const int filled = percent * 30 / 100;
            Write(QStringLiteral("\r   [%1%2] %3 %")
                      .arg(QString(filled, QLatin1Char('#')), QString(30 - filled, QLatin1Char(' ')))
                      .arg(percent, 3));
            FBarShown = true;
        } else {
            Write(QStringLiteral("   %1 %\n").arg(percent));
        }
        return;
    }
    if (info.Text.isEmpty() || info.Text == FLastText)
        return;
    EndBar();
    FLastText = info.Text;
    Write(QStringLiteral("   %1\n").arg(LfLines(info.Text)));
}

void TBatchProgress::Warning(const QString& message)
{
    EndBar();
    Write(QStringLiteral("Warnung: %1\n").arg(LfLines(message)));
}

void TBatchProgress::Failure(const QString& jobName, const QString& message)
{
    EndBar();
    FLastError = QStringLiteral("Fehler in \"%1\":\n%2").arg(jobName, LfLines(message));
    Write(FLastError + QLatin1Char('\n'));
}

void TBatchProgress::Error(const QString& message)
{
    EndBar();
    FLastError = LfLines(message);
    Write(FLastError + QLatin1Char('\n'));
}

void TBatchProgress::UsageError(const QString& message, const QString& hint)
{
    FLastError = QStringLiteral("nivora-migration: %1").arg(message);
    Write(FLastError + QLatin1Char('\n'));
    if (!hint.isEmpty())
        Write(hint + QLatin1Char('\n'));
}

void TBatchProgress::Unexpected(const QString& className, const QString& message)
{
    EndBar();
    FLastError = QStringLiteral("Unerwarteter Fehler (%1): %2").arg(className, LfLines(message));
    Write(FLastError + QLatin1Char('\n'));
}
