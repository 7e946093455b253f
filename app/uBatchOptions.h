#pragma once
#include "platform/uException.h"
#include <QString>
#include <QStringList>
#include <optional>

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
    QString ReportFile; // empty: no report
};

// args: the arguments after the program name, starting with --batch or --preview.
TBatchOptions ParseBatchOptions(const QStringList& args);

// The value of --report in args, even when they are not a valid command line.
QString ReportFileArgument(const QStringList& args);

// The password for --batch: the first line of --password-file without its line
// end ("-": standard input), else NIVORA_PASSWORD. Throws EUsageError when none.
QString ReadBatchPassword(const TBatchOptions& options);
