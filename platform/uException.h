#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// Root of the program's own exceptions: an English technical message, kept as
// QString for the German edges and as UTF-8 for what().
class Exception : public std::exception {
public:
    explicit Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The message of any exception as text (our own, or std::exception's what()).
QString ExceptionMessage(const std::exception& e);
// A readable type name of the exception, for reports.
QString ExceptionClassName(const std::exception& e);
