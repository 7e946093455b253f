#pragma once
#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The wizard speaks German. Qt's own texts (the standard buttons "Ja", "Nein",
// "OK", "Abbrechen" of message boxes and dialogs) follow the program's language:
// the first of the user's languages that the program itself speaks, else German.
// The program speaks German and each language of a ":/translations/nivora-migration_<lang>.qm".

// The language for uiLanguages (as QLocale::uiLanguages gives them, "de-CH"),
// given the languages the program speaks ("de", "fr").
QString TranslationLanguage(const QStringList& uiLanguages, const QStringList& programLanguages);

// The user's languages as Linux programs read them: the list in LANGUAGE
// (separated by colons), then the first of LC_ALL, LC_MESSAGES and LANG
// ("fr_CH.UTF-8" gives "fr_CH"). None under the C or POSIX locale, where
// LANGUAGE does not count either.
QStringList UserLanguages(const QProcessEnvironment& environment);

// The language the program speaks to the user of environment.
QString UserTranslationLanguage(const QProcessEnvironment& environment);

// The locale numbers are written in: the system's where it speaks the
// program's language (de_CH keeps its own grouping), else the language's own,
// since "4,000 Artikel" in a German sentence reads as four.
QLocale NumberLocale(const QLocale& system, const QString& language);

// Loads Qt's translation (and the program's, when it has one) for the user's
// language into the application and makes NumberLocale the default locale.
// Call once, after the application object exists.
void InstallTranslations();
