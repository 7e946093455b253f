#pragma once
#include <QString>

// Column types as the jobs tell them apart.
enum class TFieldType {
    String,     // VARCHAR, CHARACTER VARYING, TEXT
    WideString, // NVARCHAR, NCHAR VARYING, WVARCHAR
    SmallInt,   // SMALLINT
    Word,       // WORD
    Integer,    // INTEGER, INT
    Float,      // FLOAT, DOUBLE, REAL
    Currency,   // MONEY, CURRENCY
    Other,      // everything else, an undeclared type included
};

// The column type of a declared type, without regard to case and ignoring a
// size such as "(40)".
TFieldType FieldTypeOfDeclared(const QString& declaredType);

struct TFieldDef {
    QString Name;
    TFieldType Type = TFieldType::Other;
};
