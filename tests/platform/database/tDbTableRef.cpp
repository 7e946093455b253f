#include "platform/database/uDbErrors.h"
#include "platform/database/uDbFieldType.h"
#include "platform/database/uDbTableRef.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString Rewrite(const QString& sql, QStringList* folders = nullptr)
{
    return RewriteFolderTables(sql, [folders](const TFolderTable& ref) {
        if (folders)
            folders->append(ref.Folder);
        return QStringLiteral("s1");
    });
}

} // namespace

TEST(DbTableRef, RewritesOnlyQuotedIdentifiersHoldingAPath)
{
    struct TCase {
        const char* Sql;
        const char* Expected;
    };
    const TCase cases[] = {
        {"select * from extvend", "select * from extvend"},
        {"select * from \"extvend\"", "select * from \"extvend\""},
        {"select * from a left join \"/x/CommonData/extvend\" as ea on 1",
         "select * from a left join s1.\"extvend\" as ea on 1"},
        // Literals, comments and other quotings are never table references.
        {"select '\"/x/t\"' as v, [a/b], `c/d` -- \"/x/t\"\n", "select '\"/x/t\"' as v, [a/b], `c/d` -- \"/x/t\"\n"},
        {"select 1 /* \"/x/t\" */", "select 1 /* \"/x/t\" */"},
        {"select 'it''s' from \"/x/t\"", "select 'it''s' from s1.\"t\""},
        // A doubled quote inside the path belongs to the path; the table name is quoted again.
        {"select * from \"/a \"\"b\"\"/my \"\"t\"\"\"", "select * from s1.\"my \"\"t\"\"\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Rewrite(QString::fromUtf8(c.Sql)), QString::fromUtf8(c.Expected)) << c.Sql;
}

TEST(DbTableRef, HandsTheUnquotedFolderToAttach)
{
    QStringList folders;
    Rewrite(QStringLiteral("select * from \"/a \"\"b\"\"/c d/t\" join \"/e/t2\""), &folders);
    EXPECT_EQ(folders, (QStringList{QStringLiteral("/a \"b\"/c d"), QStringLiteral("/e")}));
}

TEST(DbTableRef, QuoteIdentifierRoundTrips)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("ext art")), QStringLiteral("\"ext art\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"; drop table x; --")), QStringLiteral("\"a\"\"; drop table x; --\""));
    QStringList folders;
    Rewrite(QStringLiteral("select * from ") + QuoteIdentifier(QStringLiteral("/p\"q/t")), &folders);
    EXPECT_EQ(folders, QStringList{QStringLiteral("/p\"q")});
}

TEST(DbTableRef, BrokenReferencesFail)
{
    EXPECT_THROW(Rewrite(QStringLiteral("select * from \"/x/t")), EDatabaseQueryError);
    EXPECT_THROW(Rewrite(QStringLiteral("select * from \"/x/\"")), EDatabaseQueryError);
    EXPECT_THROW(Rewrite(QStringLiteral("select 'open")), EDatabaseQueryError);
}

TEST(DbFieldType, DeclaredTypesMapOntoColumnTypes)
{
    struct TCase {
        const char* Declared;
        TFieldType Type;
    };
    const TCase cases[] = {
        {"VARCHAR(40)", TFieldType::String},
        {"varchar", TFieldType::String},
        {"Character  Varying (10)", TFieldType::String},
        {"TEXT", TFieldType::String},
        {"NVARCHAR(20)", TFieldType::WideString},
        {"nchar varying", TFieldType::WideString},
        {"WVARCHAR", TFieldType::WideString},
        {"SMALLINT", TFieldType::SmallInt},
        {"word", TFieldType::Word},
        {"INTEGER", TFieldType::Integer},
        {"int", TFieldType::Integer},
        {"FLOAT", TFieldType::Float},
        {"DOUBLE", TFieldType::Float},
        {"real", TFieldType::Float},
        {"MONEY", TFieldType::Currency},
        {"Currency", TFieldType::Currency},
        {"CHAR(10)", TFieldType::Other},
        {"BOOLEAN", TFieldType::Other},
        {"DATE", TFieldType::Other},
        {"TIMESTAMP", TFieldType::Other},
        {"MEMO", TFieldType::Other},
        {"BIGINT", TFieldType::Other},
        {"AUTOINC", TFieldType::Other},
        {"DECIMAL(10,2)", TFieldType::Other},
        {"BLOB", TFieldType::Other},
        {"", TFieldType::Other},
        {"INTEGERS", TFieldType::Other},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FieldTypeOfDeclared(QString::fromUtf8(c.Declared)), c.Type) << c.Declared;
}
