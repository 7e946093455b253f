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

void AddDamagedBulk(const QString& folder, qint64 bytes)
{
    const qint64 rows = bytes / 1000 + 1;
    CreateDatabase(folder, QStringLiteral("create table nv_bulk (a text);"
                                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                                          " insert into nv_bulk select hex(randomblob(500)) from n;")
                               .arg(rows));
    QFile file(folder + QStringLiteral("/nivora.db"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_GE(size, bytes);
    // The bulk fills the file's last pages: the page in the middle of them is one of its own.
    const qint64 page = 4096;
    ASSERT_TRUE(file.seek((size - bytes / 2) / page * page));
    ASSERT_EQ(file.write(QByteArray(page, '\xA5')), page);
}
