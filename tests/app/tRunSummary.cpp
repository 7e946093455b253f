// The summary at the end of a run, as a real window at every font size, in German and French.
#include "app/uRunSummary.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// A report as --report writes it: extart sent, the archive failed or not sent, two warnings.
QByteArray Report(bool archiveFailed)
{
    const QByteArray archive =
        archiveFailed ? R"({"job": "TJobArchive", "name": "Archiv", "moduleKey": "archive", "customers": ["12411"],
                            "counts": {}, "documentBytes": 0, "bytesSent": 0, "resultCode": 9,
                            "message": "Beim Versuch, den Bestellserver zu kontaktieren, ist ein Fehler aufgetreten.",
                            "warnings": []},)"
                      : QByteArray();
    return R"({"version": "1.0.0.0", "mode": "wizard", "exitCode": 1, "message": "",
               "jobs": [{"job": "TJobLogin", "name": "Login", "bytesSent": 312, "resultCode": 0, "message": "",
                         "warnings": ["Der Kundenordner /home/anna/.wine/drive_c/users/anna/AppData/Roaming/Nivora/custom_mu/CID/M\u00fcller wurde ausgelassen, weil sein Name kein g\u00fcltiges UTF-8 ist."]},
                        {"job": "TJobExtart", "name": "Fremdartikel", "moduleKey": "extart",
                         "counts": {"vendors": 12, "products": 48210}, "documentBytes": 9182211,
                         "bytesSent": 9182211, "resultCode": 0, "message": "",
                         "warnings": ["Die Datei /home/anna/.wine/drive_c/users/anna/AppData/Roaming/Nivora/custom_mu/CID/12411/templates/Sommer.nvtmpl wurde ausgelassen, weil sie keine gew\u00f6hnliche Datei ist."]},)" +
           archive + R"({"job": "TJobGoOffline", "name": "Trennen", "message": "", "warnings": []}],
               "skipped": []})";
}

struct TLanguage {
    const char* Name;
    const char* Translation; // none: German
    const char* Headline;    // of the cancelled run
};

} // namespace

TEST(RunSummary, FitsAtEveryFontSizeInGermanAndFrenchWithWhatWasLeftOut)
{
    const TLanguage languages[] = {
        {.Name = "de", .Translation = nullptr, .Headline = "Die Migration wurde abgebrochen."},
        {.Name = "fr", .Translation = "nivora-migration_fr", .Headline = nullptr},
    };
    const QList<TQueuedKind> kinds = {{QStringLiteral("extart"), QStringLiteral("Fremdartikel")},
                                      {QStringLiteral("archive"), QStringLiteral("Archiv")}};
    const QFont before = QApplication::font();
    for (const TLanguage& language : languages) {
        QTranslator translator;
        if (language.Translation) {
            ASSERT_TRUE(translator.load(QLatin1String(language.Translation), QStringLiteral(":/translations")));
            QCoreApplication::installTranslator(&translator);
        }
        for (const int points : {8, 11, 14}) {
            for (const auto run :
                 {TfrmRunSummary::TRun::Completed, TfrmRunSummary::TRun::Failed, TfrmRunSummary::TRun::Cancelled}) {
                const char* runName = run == TfrmRunSummary::TRun::Completed ? "completed"
                                      : run == TfrmRunSummary::TRun::Failed  ? "failed"
                                                                             : "cancelled";
                SCOPED_TRACE(QStringLiteral("%1, %2 pt, %3")
                                 .arg(QLatin1String(language.Name))
                                 .arg(points)
                                 .arg(QLatin1String(runName))
                                 .toStdString());
                QFont font = before;
                font.setPointSize(points);
                QApplication::setFont(font);
                TfrmRunSummary summary(run, Report(run == TfrmRunSummary::TRun::Failed), kinds, {}, nullptr);
                summary.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&summary));
                EXPECT_EQ(TextsThatDoNotFit(&summary), QStringList());
                EXPECT_EQ(MnemonicProblems(&summary), QStringList());
                // Both warnings are named, whole.
                ASSERT_EQ(summary.Notes().size(), 2);
                const auto notes = summary.findChild<QPlainTextEdit*>(QStringLiteral("edNotes"));
                EXPECT_TRUE(notes->isVisible());
                EXPECT_EQ(notes->toPlainText(), summary.Notes().join(QLatin1Char('\n')));
                if (run == TfrmRunSummary::TRun::Cancelled && language.Headline) {
                    EXPECT_EQ(summary.Headline(), QString::fromUtf8(language.Headline));
                }
                SaveScreenshot(&summary, QStringLiteral("summary-%1-%2-%3pt")
                                             .arg(QLatin1String(runName), QLatin1String(language.Name))
                                             .arg(points));
            }
        }
        QApplication::setFont(before);
        QCoreApplication::removeTranslator(&translator);
    }
}
