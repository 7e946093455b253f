#pragma once
#include <QString>
#include <QStringList>

// The wizard speaks German. Qt's own texts (the standard buttons "Ja", "Nein",
// "OK", "Abbrechen" of message boxes and dialogs) follow the program's language:
// the first of the user's languages that the program itself speaks, else German.
// The program speaks German and each language of a ":/translations/nivora-migration_<lang>.qm".

// The language for uiLanguages (as QLocale::uiLanguages gives them, "de-CH"),
// given the languages the program speaks ("de", "fr").
QString TranslationLanguage(const QStringList& uiLanguages, const QStringList& programLanguages);

// Loads Qt's translation (and the program's, when it has one) for the user's
// language into the application. Call once, after the application object exists.
void InstallTranslations();
