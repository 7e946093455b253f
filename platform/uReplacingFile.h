#pragma once
#include "platform/uException.h"
#include "platform/uFileDescriptor.h"
#include <QString>

// Why a file could not be replaced. Link and NotRegular refuse the target as
// it is; System carries the errno of the step that failed.
class EReplaceFileError : public Exception {
public:
    enum class TReason { Link, NotRegular, NotWritable, System };
    EReplaceFileError(TReason reason, int error, const QString& message)
        : Exception(message), FReason(reason), FError(error)
    {
    }
    TReason Reason() const noexcept { return FReason; }
    int Error() const noexcept { return FError; }

private:
    TReason FReason;
    int FError;
};

// Throws EReplaceFileError unless path may be replaced: missing, or a regular
// file that is no symbolic link and may be written; and its folder takes a new
// file (a probe is made and removed again).
void CheckReplaceable(const QString& path);

// A new file beside the target, renamed over it by Commit once every write,
// the flush to disk and the close succeeded. Until then, or when anything
// fails, the target stays as it was and the new file is removed. A rename
// replaces a link or whatever else appears at the path by then, never what
// it points to.
class TReplacingFile {
public:
    // Checks the target as CheckReplaceable does and creates the new file.
    explicit TReplacingFile(const QString& path);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    void Write(const char* data, qint64 size);
    void Commit();

private:
    QString FPath;
    QByteArray FTempName;
    TFileDescriptor FFd;
    bool FCommitted = false;
};

// The whole file at once.
void ReplaceFile(const QString& path, const QByteArray& contents);
