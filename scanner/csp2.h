#pragma once
#include "platform/uException.h"
#include <QString>
#include <QtGlobal>

// Binding of the scanner library (libcsp2.so): one library per process,
// loaded for one scanner read at a time. Each wrapper binds its entry point
// by ordinal on its first call and passes arguments and result unchanged.

class LibraryNotLoadedException : public Exception {
public:
    using Exception::Exception;
};

// Unloads a loaded library first. Where the file's folder is mounted
// without execution rights, the library is loaded from an anonymous memory
// file instead.
bool LoadCspLibrary(const QString& path);
// Unloads the library and forgets every entry point. Nothing to do when none is loaded.
void FreeCspLibrary();

qint32 csp2Init(qint32 port);
qint32 csp2Restore();
qint32 csp2WakeUp();
qint32 csp2ReadData();
qint32 csp2ClearData();
qint32 csp2PowerDown();
qint32 csp2GetPacket(char* buffer, qint32 index, qint32 size);
qint32 csp2GetDeviceId(char* buffer, qint32 size);
qint32 csp2GetSystemStatus();
qint32 csp2SetParam(qint32 param, char* value, qint32 length);
qint32 csp2GetParam(qint32 param, char* buffer, qint32 size);
qint32 csp2GetCTS();

// Writes the embedded library (resource "CS1504") to a new temporary file
// "cspdll…", loads it and returns the file's path. Throws "Cannot load csp
// library" (the file is deleted then) or the temporary file's error.
QString ExtractCspLibrary();
// Unloads the library and deletes the file of ExtractCspLibrary.
void ReleaseCspLibrary(const QString& path);
