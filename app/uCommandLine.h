#pragma once
#include "platform/uException.h"
#include <QString>
#include <QStringList>
#include <optional>

// Exit codes of the program, the wizard's as batch mode's.
enum TBatchExitCode {
    BatchOk = 0,
    BatchJobFailed = 1,
    BatchUsageError = 2,
    BatchOfflineApplicationRuns = 3,
    BatchNoConfiguration = 4,
    // Also: no display for the wizard, standard output not writable.
    BatchUnexpectedError = 5,
};

// A command line that does not make sense; reported before anything is sent.
class EUsageError : public Exception {
public:
    using Exception::Exception;
};

struct TBatchOptions {
    enum class TMode { Batch, Preview };
    TMode Mode = TMode::Batch;
    QString PreviewFolder;
    QString User;
    std::optional<QString> PasswordFile;  // "-" is standard input
    std::optional<QStringList> Customers; // none: all
    std::optional<QStringList> Kinds;     // none: all the edition enables
    QString ScannerSerial;                // in capitals; empty: none given
    bool ReadScanner = false;
    bool Log = false;
    bool OpenBrowser = false;
    QString ReportFile;   // empty: no report; "-": standard output
    bool Quiet = false;   // only warnings and errors on stderr
    bool Verbose = false; // every task text and percentage
};

// What the command line asks the program to do.
struct TCommand {
    enum class TAction { Help, Version, Wizard, Batch };
    TAction Action = TAction::Wizard;
    // Help: the mode whose options are asked for, if any.
    std::optional<TBatchOptions::TMode> HelpMode;
    bool Log = false; // Wizard: "/log" or --log
    TBatchOptions Batch;
};

// The program's command line, arguments with the program name first. Throws
// EUsageError with a German message.
TCommand ParseCommandLine(const QStringList& arguments);

// The value of --report, even when the command line is not valid otherwise.
QString ReportFileArgument(const QStringList& arguments);

// The usage text that --help prints: every mode and option. The manual page and
// the shell completions are made from it.
QString UsageText();
// What --batch --help and --preview --help print: that mode and its options.
QString ModeUsageText(TBatchOptions::TMode mode);
// The line that follows a usage error.
QString MoreHelpHint();
