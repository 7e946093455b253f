// Qt's own texts follow the program's language: German standard buttons.
#include "uTranslations.h"
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QString Shown(const QAbstractButton* button)
{
    return button->text().remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

} // namespace

TEST(Translations, LanguageIsTheFirstOfTheUsersThatTheProgramSpeaks)
{
    struct TCase {
        QStringList Ui, Program;
        QString Language;
    };
    const TCase cases[] = {
        {{"de-CH", "en-US"}, {"de"}, "de"},
        {{"en-US", "en"}, {"de"}, "de"}, // the program's own texts are German
        {{"C"}, {"de"}, "de"},
        {{}, {"de"}, "de"},
        {{"fr-CH", "de"}, {"de", "fr"}, "fr"},
        {{"it-CH", "fr-CH"}, {"de", "fr"}, "fr"},
        {{"en-GB", "de-AT"}, {"de", "fr"}, "de"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ui.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(TranslationLanguage(c.Ui, c.Program), c.Language);
    }
}

TEST(Translations, StandardButtonsSpeakGerman)
{
    InstallTranslations();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("Text"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(Shown(box.button(QMessageBox::Yes)), QStringLiteral("Ja"));
    EXPECT_EQ(Shown(box.button(QMessageBox::No)), QStringLiteral("Nein"));
    EXPECT_EQ(Shown(box.button(QMessageBox::Ok)), QStringLiteral("OK"));
    EXPECT_EQ(Shown(box.button(QMessageBox::Cancel)), QStringLiteral("Abbrechen"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(Shown(buttons.button(QDialogButtonBox::Cancel)), QStringLiteral("Abbrechen"));
}
