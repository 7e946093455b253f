#pragma once
#include <QString>
#include <QStringList>

// The words of English sentences in text ("the", "cannot", "file", ...), file
// paths left out (they are the user's own names). A message in German or
// French holds none of them.
QStringList EnglishWordsIn(const QString& text);

// glibc's text for an error number in a locale ("de_DE.UTF-8", which
// scripts/install-deps generates); empty when the locale is not there.
QString SystemErrorText(const char* locale, int error);
