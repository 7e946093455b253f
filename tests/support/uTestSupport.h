#pragma once
#include "platform/uException.h"
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sys/resource.h>

// Sets (or unsets, with std::nullopt) an environment variable for a scope.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    QByteArray FName;
    std::optional<QByteArray> FOld;
};

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes); // makes parent folders
// A file kept in the repository's tests/data folder.
QString TestDataPath(const QString& relative);
// The names ListFolderOrEmpty gives, in its order.
QStringList ListFolderNames(const QString& folder, const QString& mask);
// Files in a folder whose names start with prefix (for "no temporary file left" checks).
QStringList FilesWithPrefix(const QString& folder, const QString& prefix);
// Processes Qt events until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// The message of the exception the call throws, "(no exception)" when none.
template <typename TException = Exception>
QString MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const TException& e) {
        return e.Message();
    }
    return QStringLiteral("(no exception)");
}

// Readable failure output of QString and QByteArray in GoogleTest.
#include <ostream>
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

// While it lives, no file of this process grows beyond bytes: a larger write
// fails (EFBIG) instead of ending the process with SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(unsigned long bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool IsSet() const { return FSet; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FSet = false;
};
