#include "platform/database/uDbFieldType.h"
#include <QHash>
#include <QRegularExpression>

TFieldType FieldTypeOfDeclared(const QString& declaredType)
{
    static const QHash<QString, TFieldType> types = {
        {QStringLiteral("VARCHAR"), TFieldType::String},
        {QStringLiteral("CHARACTER VARYING"), TFieldType::String},
        {QStringLiteral("TEXT"), TFieldType::String},
        {QStringLiteral("NVARCHAR"), TFieldType::WideString},
        {QStringLiteral("NCHAR VARYING"), TFieldType::WideString},
        {QStringLiteral("WVARCHAR"), TFieldType::WideString},
        {QStringLiteral("SMALLINT"), TFieldType::SmallInt},
        {QStringLiteral("WORD"), TFieldType::Word},
        {QStringLiteral("INTEGER"), TFieldType::Integer},
        {QStringLiteral("INT"), TFieldType::Integer},
        {QStringLiteral("FLOAT"), TFieldType::Float},
        {QStringLiteral("DOUBLE"), TFieldType::Float},
        {QStringLiteral("REAL"), TFieldType::Float},
        {QStringLiteral("MONEY"), TFieldType::Currency},
        {QStringLiteral("CURRENCY"), TFieldType::Currency},
    };
    QString name = declaredType;
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open >= 0)
        name.truncate(open);
    name = name.simplified().toUpper();
    return types.value(name, TFieldType::Other);
}
