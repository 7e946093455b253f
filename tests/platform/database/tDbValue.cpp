#include "platform/database/uDatabase.h"
#include "platform/database/uDbQuery.h"
#include "platform/database/uDbValue.h"
#include "tests/support/uDbTestFiles.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One table "v" with a column per way of reading, and one row per case.
class DbValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        CreateDatabase(
            Dir.path(),
            QStringLiteral(
                "create table v (k integer, t varchar(20), i integer, f float, m money, d timestamp, b boolean, o memo);"
                "insert into v values (1, null, null, null, null, null, null, null);"
                "insert into v values (2, 'M\u00fcller & S\u00f6hne', 2147483647, 2.675, '12.5', '2008-03-09 14:05:03', 1, '007');"
                "insert into v values (3, '', -2147483648, -0.5, 7, '2008-03-09T14:05:03', 'true', 'x');"
                "insert into v values (4, 'abc', 2147483648, 'x', '12,5', '2008-02-30 10:00:00', 2, 'y');"
                "insert into v values (5, ' 42 ', '  17 ', ' 3.25 ', '1e2', '2008-03-09', 'FALSE', '');"
                "insert into v values (6, '1.5', 'abc', '12,5', '', 'yesterday', 'yes', '');"
                "insert into v values (7, '', 4.0, 5, 5.5, 39516, 0.5, '');"));
        Session = std::make_unique<TDbSession>(QStringLiteral("SessTest"), QStringLiteral("Test"), Dir.path());
        Db = std::make_unique<TDatabase>(*Session, QStringLiteral("Test"));
        Db->SetDirectory(Dir.path());
        Db->Open();
    }

    // A query of its own for each read, kept while the test runs.
    TQuery& Row(int k)
    {
        TQuery& query =
            *Queries.emplace_back(std::make_unique<TQuery>(*Db, QStringLiteral("select * from v where k = %1").arg(k)));
        query.Open();
        EXPECT_FALSE(query.Eof());
        return query;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TDbSession> Session;
    std::unique_ptr<TDatabase> Db;
    std::vector<std::unique_ptr<TQuery>> Queries;
};

} // namespace

TEST_F(DbValues, NullReadsAsTheEmptyValueOfEveryType)
{
    TQuery& q = Row(1);
    EXPECT_EQ(q.AsString(QStringLiteral("t")), QString());
    EXPECT_EQ(q.AsInteger(QStringLiteral("i")), 0);
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("f"))), 0.0);
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("m"))), 0.0);
    EXPECT_EQ(q.AsDateTime(q.FieldIndex(QStringLiteral("d"))).toString(Qt::ISODate),
              QStringLiteral("1899-12-30T00:00:00Z"));
    EXPECT_FALSE(q.AsBoolean(q.FieldIndex(QStringLiteral("b"))));
}

TEST_F(DbValues, ValuesOfTheirOwnTypeReadBack)
{
    TQuery& q = Row(2);
    EXPECT_EQ(q.AsString(QStringLiteral("t")), QStringLiteral("M\u00fcller & S\u00f6hne"));
    EXPECT_EQ(q.AsInteger(QStringLiteral("i")), 2147483647);
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("f"))), 2.675);
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("m"))), 12.5);
    EXPECT_EQ(q.AsDateTime(q.FieldIndex(QStringLiteral("d"))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2008-03-09 14:05:03"));
    EXPECT_TRUE(q.AsBoolean(q.FieldIndex(QStringLiteral("b"))));
    // MEMO has numeric affinity: the text '007' was stored as the number 7.
    EXPECT_EQ(q.AsString(QStringLiteral("o")), QStringLiteral("7"));

    TQuery& r = Row(3);
    EXPECT_EQ(r.AsInteger(QStringLiteral("i")), -2147483647 - 1);
    EXPECT_EQ(r.AsFloat(r.FieldIndex(QStringLiteral("f"))), -0.5);
    EXPECT_EQ(r.AsFloat(r.FieldIndex(QStringLiteral("m"))), 7.0);
    EXPECT_EQ(r.AsDateTime(r.FieldIndex(QStringLiteral("d"))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2008-03-09 14:05:03"));
    EXPECT_TRUE(r.AsBoolean(r.FieldIndex(QStringLiteral("b"))));
}

TEST_F(DbValues, TextsOfValuesAndEmptyTextsRead)
{
    TQuery& q = Row(5);
    EXPECT_EQ(q.AsInteger(QStringLiteral("t")), 42);
    EXPECT_EQ(q.AsInteger(QStringLiteral("i")), 17);
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("f"))), 3.25);
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("m"))), 100.0);
    EXPECT_EQ(q.AsDateTime(q.FieldIndex(QStringLiteral("d"))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2008-03-09 00:00:00"));
    EXPECT_FALSE(q.AsBoolean(q.FieldIndex(QStringLiteral("b"))));
    EXPECT_EQ(q.AsFloat(q.FieldIndex(QStringLiteral("t"))), 42.0);

    TQuery& r = Row(3);
    EXPECT_EQ(r.AsInteger(QStringLiteral("t")), 0);
    EXPECT_EQ(r.AsDateTime(r.FieldIndex(QStringLiteral("t"))), ZeroDateTime());
    EXPECT_FALSE(r.AsBoolean(r.FieldIndex(QStringLiteral("t"))));

    TQuery& s = Row(7);
    EXPECT_EQ(s.AsInteger(QStringLiteral("i")), 4); // 4.0 in an INTEGER column is the integer 4
    EXPECT_EQ(s.AsInteger(QStringLiteral("f")), 5);
}

TEST_F(DbValues, ValuesOfAnotherKindCannotBeRead)
{
    struct TCase {
        int Row;
        const char* Column;
        char As; // i integer, f float, d date and time, b boolean
    };
    const TCase cases[] = {
        {4, "t", 'i'},                // "abc" is not a postcode
        {4, "i", 'i'},                // out of the 32-bit range
        {6, "i", 'i'}, {6, "t", 'i'}, // "1.5"
        {7, "m", 'i'},                // 5.5
        {4, "f", 'f'}, {4, "m", 'f'}, // a German decimal comma is no stored number
        {6, "f", 'f'}, {4, "d", 'd'}, // 30 February
        {6, "d", 'd'}, {7, "d", 'd'}, // a number is no stamp
        {4, "b", 'b'}, {6, "b", 'b'}, {7, "b", 'b'},
    };
    for (const TCase& c : cases) {
        TQuery& q = Row(c.Row);
        const QString column = QString::fromLatin1(c.Column);
        switch (c.As) {
        case 'i':
            EXPECT_THROW(q.AsInteger(column), EDatabaseValueError) << c.Row << c.Column;
            break;
        case 'f':
            EXPECT_THROW(q.AsFloat(q.FieldIndex(column)), EDatabaseValueError) << c.Row << c.Column;
            break;
        case 'd':
            EXPECT_THROW(q.AsDateTime(q.FieldIndex(column)), EDatabaseValueError) << c.Row << c.Column;
            break;
        default:
            EXPECT_THROW(q.AsBoolean(q.FieldIndex(column)), EDatabaseValueError) << c.Row << c.Column;
            break;
        }
    }
}

TEST_F(DbValues, TheMessageNamesColumnValueAndDatabaseFile)
{
    TQuery& q = Row(4);
    EXPECT_EQ(
        MessageOf<EDatabaseValueError>([&] { q.AsInteger(QStringLiteral("T")); }),
        QStringLiteral("The value 'abc' of column \"t\" in the database file \"%1/nivora.db\" is not a 32-bit integer")
            .arg(Dir.path()));
}
