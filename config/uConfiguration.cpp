#include "config/uConfiguration.h"
#include "platform/uRegularFile.h"
#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <mutex>

// A .qrc inside a static library is dropped by the linker unless registered.
static void InitConfigResource()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(config); });
}

namespace {

QString ResourceName(const QString& resourcePath)
{
    return resourcePath.startsWith(QLatin1String(":/")) ? resourcePath.mid(2) : resourcePath;
}

// The configuration text: the resource, or the file NIVORA_MIGRATION_CONFIG names.
QByteArray ReadConfigurationBytes(const QString& resourcePath)
{
    const QString overridePath = qEnvironmentVariable("NIVORA_MIGRATION_CONFIG");
    if (overridePath.isEmpty()) {
        QFile source(resourcePath);
        if (!source.open(QIODevice::ReadOnly))
            throw Exception(QCoreApplication::translate("TConfiguration", "Die eingebettete Konfiguration %1 fehlt.")
                                .arg(ResourceName(resourcePath)));
        return source.readAll();
    }
    QByteArray bytes;
    int error = 0;
    switch (ReadRegularFile(overridePath, bytes, &error)) {
    case TFileRead::Read:
        return bytes;
    case TFileRead::NotRegular:
        throw Exception(
            QCoreApplication::translate("TConfiguration",
                                        "Die Datei %1 aus NIVORA_MIGRATION_CONFIG ist keine gew\u00f6hnliche Datei.")
                .arg(overridePath));
    case TFileRead::TooLarge:
    case TFileRead::Failed:
        break;
    }
    throw Exception(QCoreApplication::translate("TConfiguration",
                                                "Die Datei %1 aus NIVORA_MIGRATION_CONFIG kann nicht gelesen "
                                                "werden: %2")
                        .arg(overridePath, QString::fromLocal8Bit(std::strerror(error))));
}

bool IsSeparator(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// A comma list as the module filter reads it: commas, blanks and control
// characters separate; a double-quoted item may hold them ("" is one quote);
// an empty item between two commas, or after a last comma, is an item.
QStringList SplitModuleList(const QString& list)
{
    QStringList items;
    const QChar* p = list.constData(); // NUL-terminated
    auto skipSeparators = [&p] {
        while (IsSeparator(*p))
            ++p;
    };
    skipSeparators();
    while (!p->isNull()) {
        QString item;
        if (*p == u'"') {
            ++p;
            while (!p->isNull()) {
                if (*p == u'"') {
                    if (p[1] != u'"') {
                        ++p;
                        break;
                    }
                    ++p;
                }
                item.append(*p);
                ++p;
            }
        } else {
            while (!p->isNull() && p->unicode() > u' ' && *p != u',') {
                item.append(*p);
                ++p;
            }
        }
        items.append(item);
        skipSeparators();
        if (*p == u',') {
            if (p[1].isNull())
                items.append(QString());
            ++p;
            skipSeparators();
        }
    }
    return items;
}

} // namespace

TConfiguration::TConfiguration(const QString& resourcePath)
{
    InitConfigResource();
    try {
        // Parsed straight from the bytes: no temporary copy that a full or
        // missing temporary folder could turn into "no configuration".
        FIni = TIniFile::FromAnsiText(ReadConfigurationBytes(resourcePath));
        const QString config = QStringLiteral("config");
        FModName = FIni.ReadString(config, QStringLiteral("modname"));
        FUrl = FIni.ReadString(config, QStringLiteral("url"));
        FPublicUrl = FIni.ReadString(config, QStringLiteral("publicurl"));
        FModules = FIni.ReadString(config, QStringLiteral("modules"));

        const QString strings = QStringLiteral("strings");
        if (FIni.SectionExists(strings)) {
            const QStringList keys = FIni.ReadSection(strings);
            QHash<QString, QString> map;
            map.reserve(keys.size());
            for (const QString& key : keys)
                map.insert(key.toLower(), FIni.ReadString(strings, key));
            FStrings = std::move(map);
        }
    } catch (const std::exception& e) {
        throw ENoConfigurationResource(ExceptionMessage(e));
    }
}

QString TConfiguration::GetString(const QString& key) const
{
    if (!FStrings)
        return {};
    return FStrings->value(key.toLower());
}

bool TConfiguration::IsModuleEnabled(const QString& key) const
{
    if (FModules.isEmpty())
        return true;
    const QStringList items = SplitModuleList(FModules);
    for (const QString& item : items)
        if (item.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
