#pragma once
#include "platform/uException.h"
#include "platform/uFileDescriptor.h"
#include <QString>

class ETempFileError : public Exception {
public:
    using Exception::Exception;
};

// The user's temporary folder: TMPDIR when set and not empty, else /tmp.
QString TempFolder();

// A new, empty file made atomically (mkstemp) in TempFolder(), owner-only (0600),
// whose name starts with the whole prefix, open for reading and writing.
struct TTempFile {
    TFileDescriptor Fd;
    QString Path;
};
TTempFile CreateTempFile(const QString& prefix);
