#include "app/uBatchProgress.h"
#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Columns of the terminal on stderr: its own size, else COLUMNS, else 80.
int TerminalWidth()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

} // namespace

QString LfLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TBatchProgress::TBatchProgress(TVerbosity verbosity)
    : FVerbosity(verbosity), FTerminal(isatty(STDERR_FILENO) == 1), FWidth(FTerminal ? TerminalWidth() : 80)
{
}

void TBatchProgress::Write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void TBatchProgress::EndLine()
{
    if (FLineOpen)
        Write(QStringLiteral("\n"));
    FLineOpen = false;
    FLastPercent = -1;
}

// The terminal's progress line, rewritten: cut to leave the last column free,
// so that the terminal never wraps it.
void TBatchProgress::ShowOnLine(const QString& text)
{
    const QString shown = text.left(std::max(FWidth - 1, 1));
    Write(QStringLiteral("\r\033[K") + shown);
    FLineOpen = true;
}

void TBatchProgress::SetCustomers(const QStringList& customers)
{
    FCustomers = QSet<QString>(customers.begin(), customers.end());
    FLongestCustomer = 0;
    for (const QString& cid : customers)
        FLongestCustomer = std::max(FLongestCustomer, cid.size());
}

// Whether the text ends in " <customer>". Each item of a run asks, so the
// customers are looked up, not walked: the ending after each space from the
// right, as far back as the longest number reaches.
bool TBatchProgress::NamesCustomer(const QString& text) const
{
    for (qsizetype space = text.lastIndexOf(QLatin1Char(' ')); space >= 0;
         space = text.lastIndexOf(QLatin1Char(' '), space - 1)) {
        if (text.size() - space - 1 > FLongestCustomer)
            return false;
        if (FCustomers.contains(text.mid(space + 1)))
            return true;
        if (space == 0)
            return false; // lastIndexOf(…, -1) would search from the end again
    }
    return false;
}

void TBatchProgress::JobStarted(const QString& name)
{
    if (FVerbosity == TVerbosity::Quiet)
        return;
    EndLine();
    FLastText.clear();
    Write(QStringLiteral("== %1\n").arg(name));
}

void TBatchProgress::Progress(const TTaskEventInfo& info)
{
    if (info.Kind == TaskEventWarning) {
        Warning(info.Text);
        return;
    }
    if (FVerbosity == TVerbosity::Quiet)
        return;
    if (info.Position >= 0 && info.Max > 0) {
        const int percent = int(qint64(info.Position) * 100 / info.Max);
        if (percent == FLastPercent)
            return;
        FLastPercent = percent;
        if (FTerminal) {
            // "   [####    ] 100 %" across the terminal, at most 50 marks.
            const int marks = std::clamp(FWidth - 13, 10, 50);
            const int filled = percent * marks / 100;
            ShowOnLine(QStringLiteral("   [%1%2] %3 %")
                           .arg(QString(filled, QLatin1Char('#')), QString(marks - filled, QLatin1Char(' ')))
                           .arg(percent, 3));
        } else if (FVerbosity == TVerbosity::Verbose) {
            Write(QStringLiteral("   %1 %\n").arg(percent));
        }
        return;
    }
    if (info.Text.isEmpty() || info.Text == FLastText)
        return;
    FLastText = info.Text;
    const QString text = QStringLiteral("   ") + LfLines(info.Text);
    // A text per item (an order, a template) only passes on the terminal's line.
    if (FVerbosity == TVerbosity::Verbose || info.Kind == TaskEventStep || NamesCustomer(info.Text)) {
        EndLine();
        Write(text + QLatin1Char('\n'));
    } else if (FTerminal) {
        ShowOnLine(text);
    }
}

void TBatchProgress::Warning(const QString& message)
{
    EndLine();
    Write(QStringLiteral("Warnung: %1\n").arg(LfLines(message)));
}

void TBatchProgress::Failure(const QString& jobName, const QString& message)
{
    EndLine();
    FLastError = QStringLiteral("Fehler in \"%1\":\n%2").arg(jobName, LfLines(message));
    Write(FLastError + QLatin1Char('\n'));
}

void TBatchProgress::Error(const QString& message)
{
    EndLine();
    FLastError = LfLines(message);
    Write(FLastError + QLatin1Char('\n'));
}

void TBatchProgress::UsageError(const QString& message, const QString& hint)
{
    EndLine();
    FLastError = QStringLiteral("nivora-migration: %1").arg(message);
    Write(FLastError + QLatin1Char('\n'));
    if (!hint.isEmpty())
        Write(hint + QLatin1Char('\n'));
}

void TBatchProgress::Unexpected(const QString& className, const QString& message)
{
    EndLine();
    FLastError = QStringLiteral("Unerwarteter Fehler (%1): %2").arg(className, LfLines(message));
    Write(FLastError + QLatin1Char('\n'));
}
