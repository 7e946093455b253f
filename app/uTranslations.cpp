#include "uTranslations.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QString ProgramTranslations = QStringLiteral(":/translations");
const QString ProgramPrefix = QStringLiteral("nivora-migration_");

QStringList ProgramLanguages()
{
    QStringList languages{QStringLiteral("de")};
    const QStringList files = QDir(ProgramTranslations).entryList({ProgramPrefix + QStringLiteral("*.qm")}, QDir::Files);
    for (const QString& file : files)
        languages << file.mid(ProgramPrefix.size()).chopped(3);
    return languages;
}

void Install(const QString& file, const QString& folder)
{
    auto translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(file, folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

QString TranslationLanguage(const QStringList& uiLanguages, const QStringList& programLanguages)
{
    for (const QString& ui : uiLanguages) {
        const QString name = QString(ui).replace(QLatin1Char('-'), QLatin1Char('_'));
        // "de_CH" is spoken when "de_CH" or "de" is.
        for (const QString& candidate : {name, name.section(QLatin1Char('_'), 0, 0)}) {
            if (programLanguages.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
    }
    return QStringLiteral("de");
}

void InstallTranslations()
{
    const QString language = TranslationLanguage(QLocale::system().uiLanguages(), ProgramLanguages());
    // qtbase_de_CH.qm does not exist: QTranslator falls back to qtbase_de.qm.
    Install(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (language != QLatin1String("de"))
        Install(ProgramPrefix + language, ProgramTranslations);
}
