#include "tests/support/uEnglishWords.h"
#include <QRegularExpression>
#include <clocale>
#include <cstring>

namespace {

// Not "archive": French has it too.
const QStringList EnglishWords = {
    "the",     "is",       "are",        "not",     "cannot",  "could",   "file", "found", "database",
    "archive", "resource", "error",      "failed",  "unable",  "open",    "read", "such",  "directory",
    "no",      "of",       "connection", "refused", "unknown", "invalid", "to",   "with",  "because",
};

} // namespace

QStringList EnglishWordsIn(const QString& text)
{
    QStringList found;
    for (const QString& token : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (token.contains(QLatin1Char('/')))
            continue;
        for (const QString& word : token.split(QRegularExpression(QStringLiteral("[^\\p{L}']+")), Qt::SkipEmptyParts))
            if (EnglishWords.contains(word, Qt::CaseInsensitive))
                found << word;
    }
    return found;
}

QString SystemErrorText(const char* locale, int error)
{
    const locale_t messages = newlocale(LC_ALL_MASK, locale, locale_t(nullptr));
    if (!messages)
        return QString();
    const QString text = QString::fromUtf8(strerror_l(error, messages));
    freelocale(messages);
    return text;
}
