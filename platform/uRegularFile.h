#pragma once
#include <QByteArray>
#include <QString>

// How reading a file went.
enum class TFileRead {
    Read,
    NotRegular, // a FIFO, a device, a socket or a folder: not read
    TooLarge,   // more than the limit asked for: not read
    Failed,     // missing, not permitted, or a read error: errno says which
};

// Reads a whole file that must be a regular one. It is opened with O_NONBLOCK,
// so that a FIFO or a device at the path cannot block the open, and refused
// unless fstat says it is a regular file. On failure content is empty and
// *error (when given) holds errno.
// maxSize: the largest file read, -1 for any.
TFileRead ReadRegularFile(const QString& path, QByteArray& content, int* error = nullptr, qint64 maxSize = -1);
// The same for a path as the file system holds its bytes.
TFileRead ReadRegularFileAt(const QByteArray& nativePath, QByteArray& content, int* error = nullptr,
                            qint64 maxSize = -1);
