#include "tools/sample/uSampleFiles.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

void MakeSampleFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create folder " + path.toStdString());
}

void WriteSampleFile(const QString& path, const QByteArray& bytes)
{
    MakeSampleFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

QString JoinCrLf(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray Latin1Bytes(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            throw std::runtime_error("not a Latin-1 text: " + text.toStdString());
    return text.toLatin1();
}

QString XmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                throw std::runtime_error("not a text XML can hold: " + text.toStdString());
            out += c;
        }
    }
    return out;
}

QString Decimal2(double value)
{
    return QString::number(value, 'f', 2);
}
