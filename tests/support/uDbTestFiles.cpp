#include "tests/support/uDbTestFiles.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

void CreateDatabase(const QString& folder, const QString& script)
{
    QDir().mkpath(folder);
    sqlite3* handle = nullptr;
    const QByteArray file = QFile::encodeName(folder + QStringLiteral("/nivora.db"));
    ASSERT_EQ(sqlite3_open(file.constData(), &handle), SQLITE_OK) << file.constData();
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, script.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(handle);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}
