#pragma once
#include "platform/uException.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// The program's one INI reader: Windows-1252 text, CR LF or LF line ends,
// section and key names compared without regard to case. Read only.
class TIniFile {
public:
    TIniFile();
    ~TIniFile();
    TIniFile(const TIniFile&);
    TIniFile& operator=(const TIniFile&);
    TIniFile(TIniFile&&) noexcept;
    TIniFile& operator=(TIniFile&&) noexcept;

    static TIniFile FromAnsiText(const QByteArray& bytes);
    // Throws Exception when the file cannot be read.
    static TIniFile FromFile(const QString& path);

    bool SectionExists(const QString& section) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    QStringList ReadSection(const QString& section) const; // key names, in file order

private:
    struct TData;
    std::unique_ptr<TData> D;
};
