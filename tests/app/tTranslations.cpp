// The user's language: German as the source, French under a French locale,
// Qt's own texts (the standard buttons) in the program's language.
#include "app/uAbout.h"
#include "app/uCrashReport.h"
#include "app/uGuard.h"
#include "app/uMain.h"
#include "app/uProcessObjects.h"
#include "app/uReadProgress.h"
#include "app/uTranslations.h"
#include "documents/uOrderArchive.h"
#include "documents/uZipArchive.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uDataJobKinds.h"
#include "net/uAnswerLog.h"
#include "net/uLogin.h"
#include "platform/uCountedText.h"
#include "platform/uDataSizeText.h"
#include "resources/uArtwork.h"
#include "tests/support/uEnglishWords.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include "tests/support/uZipTestSupport.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

TEST(Translations, TheUsersLanguageComesFromLanguageLcAllLcMessagesAndLang)
{
    struct TCase {
        const char* Name;
        QStringList Variables; // NAME=value
        QString Language;
    };
    const TCase cases[] = {
        {"a French Swiss locale", {"LANG=fr_CH.UTF-8"}, "fr"},
        {"a German locale", {"LANG=de_DE.UTF-8"}, "de"},
        {"a locale without a translation", {"LANG=en_US.UTF-8"}, "de"},
        {"no locale", {}, "de"},
        {"LANGUAGE before the locale", {"LANGUAGE=fr:de", "LANG=de_DE.UTF-8"}, "fr"},
        {"LANGUAGE's first spoken language", {"LANGUAGE=en_GB:fr_BE", "LANG=de_CH.UTF-8"}, "fr"},
        {"LC_ALL before LC_MESSAGES", {"LC_ALL=de_DE.UTF-8", "LC_MESSAGES=fr_FR.UTF-8", "LANG=fr_FR.UTF-8"}, "de"},
        {"LC_MESSAGES before LANG", {"LC_MESSAGES=fr_FR.UTF-8@euro", "LANG=de_DE.UTF-8"}, "fr"},
        {"LANGUAGE does not count under the C locale", {"LANGUAGE=fr", "LANG=C.UTF-8"}, "de"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment environment;
        for (const QString& variable : c.Variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        EXPECT_EQ(UserTranslationLanguage(environment), c.Language);
    }
}

// Counts take the form of their number: German has its singular for 1 only,
// French for 0 and 1.
TEST(Translations, CountsTakeTheirLanguagesPluralForm)
{
    const char* const singular = QT_TRANSLATE_N_NOOP("TMigrationRun", " %n Kundenordner ist schreibgesch\u00fctzt; "
                                                                      "das Programm braucht Schreibrechte, weil es "
                                                                      "die Auftragsarchive neu packt.");
    const char* const plural = QT_TRANSLATE_N_NOOP("TMigrationRun", " %n Kundenordner sind schreibgesch\u00fctzt; "
                                                                    "das Programm braucht Schreibrechte, weil es die "
                                                                    "Auftragsarchive neu packt.");
    struct TCase {
        int Count;
        QString German;
        QString French; // their beginnings
    };
    const TCase cases[] = {
        {0, " 0 Kundenordner sind schreibgesch\u00fctzt;", " 0 dossier de client est prot\u00e9g\u00e9 en"},
        {1, " 1 Kundenordner ist schreibgesch\u00fctzt;", " 1 dossier de client est prot\u00e9g\u00e9 en"},
        {2, " 2 Kundenordner sind schreibgesch\u00fctzt;", " 2 dossiers de client sont prot\u00e9g\u00e9s en"},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(CountedText("TMigrationRun", singular, plural, c.Count).startsWith(c.German))
            << CountedText("TMigrationRun", singular, plural, c.Count).toStdString();
    QTranslator french;
    ASSERT_TRUE(french.load(QStringLiteral("nivora-migration_fr"), QStringLiteral(":/translations")));
    QCoreApplication::installTranslator(&french);
    for (const TCase& c : cases)
        EXPECT_TRUE(CountedText("TMigrationRun", singular, plural, c.Count).startsWith(c.French))
            << CountedText("TMigrationRun", singular, plural, c.Count).toStdString();
    QCoreApplication::removeTranslator(&french);
}

// A size reads in the program's language whatever the system locale says: in
// bytes below 1 KB (French with its singular for 0 and 1), above with one
// decimal, rounded half up, moving to the next unit where rounding reaches 1024.
TEST(Translations, DataSizesAreWrittenInTheProgramsLanguage)
{
    struct TCase {
        qint64 Bytes;
        const char* German;
        const char* French; // UTF-8, a narrow no-break space before the unit
    };
    const TCase cases[] = {
        {.Bytes = -5, .German = "0 Byte", .French = "0\u202foctet"},
        {.Bytes = 0, .German = "0 Byte", .French = "0\u202foctet"},
        {.Bytes = 1, .German = "1 Byte", .French = "1\u202foctet"},
        {.Bytes = 2, .German = "2 Byte", .French = "2\u202foctets"},
        {.Bytes = 268, .German = "268 Byte", .French = "268\u202foctets"},
        {.Bytes = 1023, .German = "1023 Byte", .French = "1023\u202foctets"},
        {.Bytes = 1024, .German = "1,0 KB", .French = "1,0\u202fKo"},
        {.Bytes = 1075, .German = "1,0 KB", .French = "1,0\u202fKo"},
        {.Bytes = 1076, .German = "1,1 KB", .French = "1,1\u202fKo"},
        {.Bytes = 1536, .German = "1,5 KB", .French = "1,5\u202fKo"},
        {.Bytes = 1048524, .German = "1023,9 KB", .French = "1023,9\u202fKo"},
        {.Bytes = 1048535, .German = "1,0 MB", .French = "1,0\u202fMo"},
        {.Bytes = 10785760, .German = "10,3 MB", .French = "10,3\u202fMo"},
        {.Bytes = 5LL << 30, .German = "5,0 GB", .French = "5,0\u202fGo"},
        {.Bytes = 3LL << 40, .German = "3,0 TB", .French = "3,0\u202fTo"},
    };
    const QLocale system;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const TCase& c : cases)
        EXPECT_EQ(DataSizeText(c.Bytes), QString::fromUtf8(c.German)) << c.Bytes;
    QTranslator french;
    ASSERT_TRUE(french.load(QStringLiteral("nivora-migration_fr"), QStringLiteral(":/translations")));
    QCoreApplication::installTranslator(&french);
    for (const TCase& c : cases)
        EXPECT_EQ(DataSizeText(c.Bytes), QString::fromUtf8(c.French)) << c.Bytes;
    QCoreApplication::removeTranslator(&french);
    QLocale::setDefault(system);
}

// Counts beside the program's texts are grouped as its language groups them: an
// English locale's "9,636" in a German sentence would read as nine.
TEST(Translations, NumbersAreGroupedAsTheProgramsLanguageGroupsThem)
{
    struct TCase {
        const char* System;
        const char* Language;
        const char* Written;
    };
    const TCase cases[] = {
        {.System = "en_US", .Language = "de", .Written = "9.636"},
        {.System = "C", .Language = "de", .Written = "9.636"},
        {.System = "de_DE", .Language = "de", .Written = "9.636"},
        {.System = "de_CH", .Language = "de", .Written = "9’636"},
        {.System = "en_US", .Language = "fr", .Written = "9 636"},
        {.System = "fr_CA", .Language = "fr", .Written = "9 636"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NumberLocale(QLocale(QString::fromLatin1(c.System)), QString::fromLatin1(c.Language)).toString(9636),
                  QString::fromUtf8(c.Written))
            << c.System << " " << c.Language;
}

// What a fault of an archive, of the answer log or of the server's answer says
// after the German or French lead sentence: made by the real fault, German in
// German and French in French, and no English sentence in either.
TEST(Translations, FaultDetailsAreGermanOrFrenchWithoutAnEnglishWord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("de_orders.hs2"));
    const auto refusal = [&](const TZipEntrySpec& entry) {
        return [&archive, entry]() -> QString {
            WriteZip(archive, {{.Name = "good.xml", .Data = "good"}, entry});
            try {
                TOrderArchive{archive};
            } catch (const EZipError& e) {
                return e.Message();
            }
            return QStringLiteral("no fault");
        };
    };
    const auto answer = [](const std::function<void(TAnswerBuffer&)>& fill) {
        return [fill]() -> QString {
            TTestRunContext context;
            TTestDataJob job(context, QStringLiteral("http://127.0.0.1/x"));
            TAnswerBuffer buffer;
            fill(buffer);
            job.EvaluateAnswer(buffer);
            return job.ErrorMessage();
        };
    };
    struct TCase {
        const char* Name;
        std::function<QString()> Fault; // the message the fault leaves
        const char* German;
        const char* French; // UTF-8
    };
    const TCase cases[] = {
        {.Name = "an entry leading out of the folder",
         .Fault = refusal({.Name = "../evil.xml", .Data = "x"}),
         .German = ", der aus dem Ordner hinausf\u00fchrt; es wurde nichts entpackt.",
         .French = ", qui sort du dossier ; rien n'a \u00e9t\u00e9 d\u00e9compress\u00e9."},
        {.Name = "an encrypted entry",
         .Fault = refusal({.Name = "secret.xml", .Data = "x", .Encrypted = true}),
         .German = "den Eintrag secret.xml, der verschl\u00fcsselt ist;",
         .French = "l'entr\u00e9e secret.xml, qui est chiffr\u00e9e ;"},
        {.Name = "a damaged entry",
         .Fault = [&]() -> QString {
             WriteZip(archive, {{.Name = "big.xml", .Data = QByteArray(5000, 'x') + Incompressible(5000, 1)}});
             QByteArray corrupt = ReadFileBytes(archive);
             corrupt[corrupt.indexOf("big.xml") + 7 + 4000] ^= 0x55;
             WriteFileBytes(archive, corrupt);
             try {
                 const TOrderArchive orders(archive);
                 QByteArray content;
                 orders.Read(0, content);
             } catch (const EZipError& e) {
                 return e.Message();
             }
             return QStringLiteral("no fault");
         },
         .German = "big.xml kann nicht aus dem Archiv ",
         .French = "big.xml ne peut pas \u00eatre d\u00e9compress\u00e9 de l'archive "},
        {.Name = "an answer log with a folder in its place",
         .Fault = [&]() -> QString {
             const QString current = QDir::currentPath();
             QDir::setCurrent(dir.path());
             QDir().mkdir(TAnswerLog::FileNameFor(QStringLiteral("TJobLogin")));
             QString message = QStringLiteral("no fault");
             try {
                 TAnswerLog log(QStringLiteral("TJobLogin"));
             } catch (const Exception& e) {
                 message = e.Message();
             }
             QDir::setCurrent(current);
             return message;
         },
         .German = "Die Antwortdatei nivora_answer_TJobLogin.xml kann nicht angelegt werden: ",
         .French = "Le fichier de r\u00e9ponse nivora_answer_TJobLogin.xml ne peut pas \u00eatre cr\u00e9\u00e9 : "},
        {.Name = "an answer over 64 MiB",
         .Fault = answer([](TAnswerBuffer& buffer) {
             const QByteArray piece(1 << 20, ' ');
             buffer.Append("<result>", 8);
             for (qint64 total = 0; total <= TAnswerBuffer::MaxSize; total += piece.size())
                 buffer.Append(piece.constData(), piece.size());
         }),
         .German = "die Antwort ist l\u00e4nger als 64 MiB",
         .French = "la r\u00e9ponse d\u00e9passe 64 Mio"},
        {.Name = "an answer whose tags do not match",
         .Fault = answer([](TAnswerBuffer& buffer) { buffer.Append("<a><b></a>", 10); }),
         .German = "End-Tag und Start-Tag passen nicht zusammen bei Byte 8",
         .French = "les balises ouvrante et fermante ne correspondent pas \u00e0 l'octet 8"},
        {.Name = "an error answer without its type",
         .Fault = answer([](TAnswerBuffer& buffer) { buffer.Append("<error><cause>x</cause></error>", 31); }),
         .German = "Fehlerantwort ohne das Element \"type\"",
         .French = "r\u00e9ponse d'erreur sans l'\u00e9l\u00e9ment \u00ab type \u00bb"},
    };
    QTranslator french;
    ASSERT_TRUE(french.load(QStringLiteral("nivora-migration_fr"), QStringLiteral(":/translations")));
    // glibc's texts in the user's language, as under the user's locale.
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const auto restore = qScopeGuard([&] { std::setlocale(LC_MESSAGES, messages.c_str()); });
    for (const bool inFrench : {false, true}) {
        const char* locale = inFrench ? "fr_FR.UTF-8" : "de_DE.UTF-8";
        ASSERT_NE(std::setlocale(LC_MESSAGES, locale), nullptr) << locale << " is not generated: scripts/install-deps";
        if (inFrench)
            QCoreApplication::installTranslator(&french);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(inFrench ? "fr: " : "de: ") + c.Name);
            const QString message = c.Fault();
            EXPECT_TRUE(message.contains(QString::fromUtf8(inFrench ? c.French : c.German))) << message.toStdString();
            EXPECT_EQ(EnglishWordsIn(message), QStringList()) << message.toStdString();
        }
    }
    QCoreApplication::removeTranslator(&french);
}

TEST(Translations, EveryWindowSpeaksFrenchThatFitsItsControls)
{
    InitArtwork();
    QTranslator french;
    ASSERT_TRUE(french.load(QStringLiteral("nivora-migration_fr"), QStringLiteral(":/translations")));
    QCoreApplication::installTranslator(&french);
    // The data kinds and the jobs named in the user's language.
    const TProcessObjects objects;
    RegisterDataJobKinds(objects.JobRepository());
    TfrmProgressReport progress(objects.JobWorker());
    struct TWindow {
        const char* Name;
        std::function<std::unique_ptr<QWidget>()> Make;
        QString Title;
    };
    const TWindow windows[] = {
        {"about", [&] { return std::make_unique<TfrmAbout>(objects.Configuration()); },
         QString::fromUtf8("À propos de Muster Migration")},
        {"crash-report", [] { return std::make_unique<TfrmCrashReport>(CrashInfoFor(nullptr)); },
         QStringLiteral("Erreur inattendue")},
        {"login", [] { return std::make_unique<TfrmLogin>(); }, QStringLiteral("Connexion")},
        {"progress", [&] { return std::make_unique<TfrmProgressReport>(objects.JobWorker()); },
         QStringLiteral("Connexion au serveur")},
        {"read-progress", [] { return std::make_unique<TReadProgressForm>(); },
         QString::fromUtf8("Lecture des données...")},
        {"main", [&] { return std::make_unique<TfrmMain>(objects, progress); },
         QStringLiteral("Muster Bestellung Migration")},
    };
    for (const TWindow& w : windows) {
        SCOPED_TRACE(w.Name);
        const std::unique_ptr<QWidget> window = w.Make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->windowTitle(), w.Title);
        EXPECT_TRUE(TextsThatDoNotFit(window.get()).isEmpty())
            << TextsThatDoNotFit(window.get()).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(MnemonicProblems(window.get()), QStringList());
        SaveScreenshot(window.get(), QStringLiteral("fr-") + QLatin1String(w.Name));
        if (auto kinds = window->findChild<QListWidget*>(QStringLiteral("cblJobs"))) {
            QStringList shown;
            for (int i = 0; i < kinds->count(); ++i)
                shown << kinds->item(i)->text();
            EXPECT_EQ(shown, QStringList({QStringLiteral("Articles externes"), QStringLiteral("Archive")}));
        }
    }
    QList<TJobKindItem> kinds;
    objects.JobRepository().FillList(kinds);
    ASSERT_FALSE(kinds.isEmpty());
    EXPECT_EQ(kinds.first().Registration->JobClass(objects.RunContext())->Name(),
              QStringLiteral("Transfert des articles externes..."));
    EXPECT_EQ(GuardMessage(objects.Configuration()).Text,
              QString::fromUtf8("Muster Bestellung est déjà en cours d'exécution. "
                                "Veuillez quitter Muster Bestellung pour effectuer la migration"));
    QCoreApplication::removeTranslator(&french);
}
