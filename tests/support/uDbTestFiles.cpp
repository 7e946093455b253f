#include "tests/support/uDbTestFiles.h"
#include "platform/database/uSqliteOwners.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

void CreateDatabase(const QString& folder, const QString& script)
{
    QDir().mkpath(folder);
    sqlite3* handle = nullptr;
    const QByteArray file = QFile::encodeName(folder + QStringLiteral("/nivora.db"));
    const int opened = sqlite3_open(file.constData(), &handle);
    const TSqliteConnection connection(handle);
    ASSERT_EQ(opened, SQLITE_OK) << file.constData();
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, script.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}
