#include "app/uTranslations.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString ProgramTranslations = QStringLiteral(":/translations");
const QString ProgramPrefix = QStringLiteral("nivora-migration_");

QStringList ProgramLanguages()
{
    QStringList languages{QStringLiteral("de")};
    const QStringList files =
        QDir(ProgramTranslations).entryList({ProgramPrefix + QStringLiteral("*.qm")}, QDir::Files);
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

QStringList UserLanguages(const QProcessEnvironment& environment)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty() || locale == QLatin1String("C") || locale.startsWith(QLatin1String("C.")) ||
        locale == QLatin1String("POSIX"))
        return {};
    QStringList entries = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'));
    entries << locale;
    QStringList languages;
    for (const QString& entry : entries) {
        // "de_DE.UTF-8@euro": the codeset and the modifier say nothing about the language.
        const QString language = entry.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (!language.isEmpty())
            languages << language;
    }
    return languages;
}

QString UserTranslationLanguage(const QProcessEnvironment& environment)
{
    return TranslationLanguage(UserLanguages(environment), ProgramLanguages());
}

QLocale NumberLocale(const QLocale& system, const QString& language)
{
    const QLocale spoken(language);
    return system.language() == spoken.language() ? system : spoken;
}

void InstallTranslations()
{
    const QString language = UserTranslationLanguage(QProcessEnvironment::systemEnvironment());
    QLocale::setDefault(NumberLocale(QLocale::system(), language));
    // qtbase_de_CH.qm does not exist: QTranslator falls back to qtbase_de.qm.
    Install(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (language != QLatin1String("de"))
        Install(ProgramPrefix + language, ProgramTranslations);
}
