// The server job base: answer rules, messages, progress, cancel, answer log.
#include "config/uVersionInfo.h"
#include "net/uCredManager.h"
#include "net/uInetDl.h"
#include "net/uInternetDial.h"
#include "net/uJobInternetData.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

class JobBaseTest : public TNetTest {};

TAnswerBuffer Answer(const QByteArray& bytes)
{
    TAnswerBuffer buffer;
    buffer.Append(bytes.constData(), bytes.size());
    return buffer;
}

const QString ParsePrefix = QStringLiteral("Fehler beim Auswerten der Antwort des Servers: ");

} // namespace

TEST_F(JobBaseTest, AnswerRules)
{
    struct TCase {
        QByteArray Answer;
        quint8 Code;
        QString Message; // a prefix when it ends with ": "
    };
    const QString refused = QStringLiteral("Der Server hat Benutzernamen oder Kennwort nicht akzeptiert");
    const TCase cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<result/>", 0, QString()},
        {"<anything><error><type>auth</type></error></anything>", 0, QString()},
        {"<error><type>auth</type><cause>egal</cause></error>", 4, refused},
        {"<error><x><type>auth</type></x></error>", 4, refused},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><error><type>db</type><cause>Gr\xfc\xdf"
         "e &amp; \x80</cause></error>",
         3, QString::fromUtf8("Grüße & €")},
        {"<error><type>Auth</type><cause>Fall</cause></error>", 3, QStringLiteral("Fall")},
        {"<error><cause>ohne Typ</cause></error>", 3, ParsePrefix},
        {"<error><type>db</type></error>", 3, ParsePrefix},
        {"", 3, ParsePrefix + QStringLiteral("kein Dokumentelement")},
        {"kein xml", 3, ParsePrefix},
        {"<a><b></a>", 3, ParsePrefix},
        {"<result/><result/>", 3, ParsePrefix + QStringLiteral("mehr als ein Dokumentelement")},
        {"<result/>danach", 3, ParsePrefix + QStringLiteral("Text au\u00dferhalb des Dokumentelements")},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><error><type>x</type><cause>&e;</cause></error>", 3,
         QStringLiteral("&e;")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer.toStdString());
        TTestDataJob job(Context, QStringLiteral("http://127.0.0.1/x"));
        EXPECT_EQ(job.EvaluateAnswer(Answer(c.Answer)), c.Code);
        if (c.Message.endsWith(QStringLiteral(": ")))
            EXPECT_TRUE(job.ErrorMessage().startsWith(c.Message)) << job.ErrorMessage().toStdString();
        else
            EXPECT_EQ(job.ErrorMessage(), c.Message);
        EXPECT_FALSE(job.ErrorMessage().contains(QStringLiteral("root:")));
    }
}

TEST_F(JobBaseTest, AnswerOver64MiBCannotBeEvaluated)
{
    TAnswerBuffer buffer;
    const QByteArray piece(8192, ' ');
    buffer.Append("<result>", 8);
    for (qint64 total = 0; total <= TAnswerBuffer::MaxSize; total += piece.size())
        buffer.Append(piece.constData(), piece.size());
    EXPECT_TRUE(buffer.Overflowed());
    TTestDataJob job(Context, QStringLiteral("http://127.0.0.1/x"));
    EXPECT_EQ(job.EvaluateAnswer(buffer), 3);
    EXPECT_EQ(job.ErrorMessage(), ParsePrefix + QStringLiteral("die Antwort ist l\u00e4nger als 64 MiB"));
}

TEST_F(JobBaseTest, SetUrlSplitsHostAndPath)
{
    struct TCase {
        QString Url, Host, Path;
        bool Secure;
    };
    const TCase cases[] = {
        {"http://migration.example/index.php/migration", "migration.example", "/index.php/migration", false},
        {"https://h:8443/a/b", "h:8443", "/a/b", true},
        {"http://h", "h", "/", false},
        {"h/p", "h", "/p", false},
    };
    for (const TCase& c : cases) {
        TTestDataJob job(Context, c.Url);
        TWinInetTransfer transfer(nullptr, job.Context().Transfer);
        job.AimTransfer(transfer);
        EXPECT_EQ(transfer.Host, c.Host);
        EXPECT_EQ(transfer.Path, c.Path);
        EXPECT_EQ(transfer.Secure, c.Secure);
    }
}

TEST_F(JobBaseTest, EnvelopeBytes)
{
    Context.Credentials.SetSessionId(QStringLiteral("abc123"));
    const TTestDataJob job(Context, QStringLiteral("http://127.0.0.1/x"));
    const QString version = QStringLiteral(NV_VERSION_TEXT);
    EXPECT_EQ(
        job.EnvelopeHeader(QStringLiteral("extart"), true),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<extart version=\"1.0\">\r\n  <client_info>\r\n    <version>" +
            version + "</version>\r\n    <authkey>abc123</authkey>\r\n  </client_info>\r\n");
    EXPECT_EQ(TJobInternetData::EnvelopeFooter(QStringLiteral("extart"), false), QStringLiteral("</extart>"));
    EXPECT_EQ(TJobInternetData::EnvelopeFooter(QStringLiteral("inventory"), true), QStringLiteral("</inventory>\r\n"));
}

namespace {

// What progress after every chunk of an upload of size bytes shows, a repeated
// value being no change on screen.
QList<qint32> PositionsShownPerChunk(int size)
{
    QList<qint32> shown;
    for (int sent = 0;; sent = qMin(sent + TWinInetTransfer::UploadChunk, size)) {
        const qint32 position = TJobInternetData::UploadPosition(quint64(sent), quint64(size));
        if (shown.isEmpty() || shown.last() != position)
            shown << position;
        if (sent == size)
            return shown;
    }
}

} // namespace

TEST_F(JobBaseTest, UploadProgressOnlyAbove2048BytesEachPercentageOnceAtItsPosition)
{
    struct TCase {
        int Size; // of the body: the envelope plus padding content
        QList<qint32> Positions;
    };
    const TCase cases[] = {
        {2048, {}},
        {3000, {0, 50, 100}},
        {10000, PositionsShownPerChunk(10000)},
        {200000, PositionsShownPerChunk(200000)},
    };
    TCaptureServer server("<ok/>");
    const QString header = TTestDataJob(Context, server.Url()).EnvelopeHeader(QStringLiteral("extart"), true) +
                           QStringLiteral("</extart>");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        TTestDataJob job(Context, server.Url(), QStringLiteral("extart"),
                         QString(c.Size - header.size(), QLatin1Char('x')));
        TEventRecorder events;
        events.Attach(job);
        job.Run();
        EXPECT_EQ(job.ResultCode(), 0);
        ASSERT_EQ(server.Bodies().last().size(), c.Size);
        QList<qint32> positions;
        for (const TTaskEventInfo& e : events.Events)
            if (e.Text == QStringLiteral("Sende Daten an Server")) {
                positions << e.Position;
                EXPECT_EQ(e.Kind, TaskEventProgress);
                EXPECT_EQ(e.Max, 100);
            }
        EXPECT_EQ(positions, c.Positions);
        QStringList steps = events.Texts();
        steps.removeAll(QStringLiteral("Sende Daten an Server"));
        EXPECT_EQ(steps, (QStringList{"", "Suche Server...", "Kontaktiere Server...", "Sende Daten an den Server...",
                                      "Warte auf Antwort..."}));
        // The start event of a server job is not cancelable; its transfer is.
        EXPECT_FALSE(events.Events.first().Cancelable);
        EXPECT_TRUE(events.Events.last().Cancelable);
    }
    EXPECT_EQ(TJobInternetData::UploadPosition(1, 200), 0); // 0.5 to even
    EXPECT_EQ(TJobInternetData::UploadPosition(3, 200), 2); // 1.5 to even
    EXPECT_EQ(TJobInternetData::UploadPosition(5, 200), 2); // 2.5 to even
}

TEST_F(JobBaseTest, TransportFailuresGiveTheTransferFailedCodeAndTheirMessages)
{
    const QString protocol = QString::fromUtf8(
        "Beim Versuch, den Bestellserver zu kontaktieren, ist der HTTP \r\nProtokollfehler %1 aufgetreten.\r\n\r\nDies tritt in der "
        "Regel nur bei einer Störung des Servers auf.\r\nBitte versuchen Sie es später erneut.");
    const QString connection = QString::fromUtf8(
        "Ein Verbindungsfehler ist aufgetreten: \r\n\r\n%1: %2\r\nStellen Sie sicher, dass eine Verbindung zum Internet besteht, "
        "indem \r\nSie z.B. mit einem Webbrowser eine Website besuchen.");
    const QString large(300000, QLatin1Char('y'));
    struct TCase {
        std::optional<QStringList> Server; // the reference server's arguments, when one answers
        QString Url = {};                  // where no server answers
        QString Content = {};              // of the archive document sent
        std::function<void()> OnWriteRequest = {};
        bool Offline = false;
        QString Message;
    };
    const TCase cases[] = {
        {.Server = QStringList{"--status", "404"}, .Content = large, .Message = protocol.arg(404)},
        {.Server = QStringList{"--status", "500"}, .Content = large, .Message = protocol.arg(500)},
        {.Server = QStringList{"--fault", "bad-status-line"}, .Content = large, .Message = protocol.arg(999)},
        {.Server = QStringList{"--fault", "close-before-answer"},
         .Content = large,
         .Message = connection.arg(12030).arg(WinInetErrorText(12030))},
        {.Server = QStringList{"--fault", "reset-during-upload"},
         .Content = large,
         .Message = connection.arg(12031).arg(WinInetErrorText(12031))},
        {.Server = QStringList{"--fault", "cut-answer"},
         .Content = large,
         .Message = connection.arg(12030).arg(WinInetErrorText(12030))},
        {.Server = QStringList{"--fault", "reset-in-answer"},
         .Content = large,
         .Message = connection.arg(12031).arg(WinInetErrorText(12031))},
        {.Server = QStringList{"--fault", "close-in-headers"},
         .Content = large,
         .Message = connection.arg(12030).arg(WinInetErrorText(12030))},
        {.Server = std::nullopt,
         .Url = QStringLiteral("http://127.0.0.1:%1/index.php/migration").arg(ClosedPort()),
         .Message = connection.arg(12029).arg(WinInetErrorText(12029))},
        {.Server = std::nullopt,
         .Url = QStringLiteral("http://nonexistent-host.test/index.php/migration"),
         .Message = connection.arg(12007).arg(WinInetErrorText(12007))},
        // The reserved host a build without a server address has: no lookup, and no word of the Internet.
        {.Server = std::nullopt,
         .Url = QStringLiteral("http://nonexistent-host.invalid/index.php/migration"),
         .Message = QString::fromUtf8("Dieses Programm wurde ohne die Adresse eines Bestellservers gebaut: "
                                      "nonexistent-host.invalid ist ein Platzhalter, der nie erreichbar ist.\r\n\r\n"
                                      "Die Adresse wird beim Bauen gesetzt (cmake -DNV_SERVER_HOST=Host) oder für "
                                      "einen Lauf in einer Konfigurationsdatei, die die Umgebungsvariable "
                                      "NIVORA_MIGRATION_CONFIG nennt.")},
        // Any other transport failure: the sentence runs straight into the parenthesis.
        {.Server = QStringList(),
         .OnWriteRequest = [] { throw EWinInetException(QStringLiteral("Header query failed")); },
         .Message = QString::fromUtf8("Ein unbekannter Verbindungsfehler ist aufgetreten. Versuchen Sie es "
                                      "später erneut(Header query failed)")},
        {.Server = std::nullopt,
         .Url = QStringLiteral("http://127.0.0.1:1/index.php/migration"),
         .Offline = true,
         .Message = QString::fromUtf8("Sie haben sich entschieden, nicht online zu gehen. Die Kommunikation mit "
                                      "dem Bestellserver ist nicht möglich")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Server.value_or(QStringList()).join(' ') + c.Url).toStdString());
        std::optional<TTestServer> server;
        if (c.Server)
            server.emplace(*c.Server);
        TFakeConnectivity offline;
        offline.IsOffline = true;
        TRunContext context = Context;
        if (c.Offline)
            context.Transfer.Connectivity = &offline;
        TTestDataJob job(context, server ? server->Url() : c.Url, QStringLiteral("archive"), c.Content);
        job.OnWriteRequest = c.OnWriteRequest;
        job.Run();
        EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultTransferFailed);
        EXPECT_EQ(job.ErrorMessage(), c.Message);
    }
}

TEST_F(JobBaseTest, AnswerCutAtEndOfStreamCannotBeEvaluated)
{
    TTestServer server({"--fault", "cut-answer-eof"});
    TTestDataJob job(Context, server.Url());
    job.Run();
    EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultServerError);
    EXPECT_TRUE(job.ErrorMessage().startsWith(ParsePrefix)) << job.ErrorMessage().toStdString();
}

TEST_F(JobBaseTest, LocalFailureIsNeverASilentSuccess)
{
    TTestServer server;
    TTestDataJob job(Context, server.Url());
    job.FailInWriteRequest = true;
    job.Run();
    EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultTransferFailed);
    EXPECT_EQ(job.ErrorMessage(),
              QString::fromUtf8("Beim Lesen der lokalen Daten ist ein Fehler aufgetreten. Es wurden keine Daten "
                                "übertragen.\r\n\r\nCannot read table extart"));
    EXPECT_TRUE(server.Journal().isEmpty()); // nothing was sent

    // No temporary folder to hold the body.
    TScopedEnv missing("TMPDIR", (Tmp.path() + QStringLiteral("/missing")).toUtf8());
    TTestDataJob noBody(Context, server.Url());
    noBody.Run();
    EXPECT_EQ(noBody.ResultCode(), TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(noBody.ErrorMessage().startsWith(LocalDataFailurePrefix)) << noBody.ErrorMessage().toStdString();
    EXPECT_GT(noBody.ErrorMessage().size(), LocalDataFailurePrefix.size());
    EXPECT_EQ(noBody.WriteRequestCalls, 0);
    EXPECT_TRUE(server.Journal().isEmpty());
}

TEST_F(JobBaseTest, CancelledBeforeTheStartMakesNoRequest)
{
    TTestServer server;
    TTestDataJob job(Context, server.Url());
    EXPECT_EQ(job.Cancel(), TCancelAnswer::NotCancelable); // not yet
    job.Run();
    EXPECT_EQ(job.ResultCode(), 0);
    EXPECT_TRUE(job.ErrorMessage().isEmpty());
    EXPECT_EQ(job.WriteRequestCalls, 0);
    EXPECT_TRUE(server.Journal().isEmpty());
}

TEST_F(JobBaseTest, AnswerLogKeepsTheLastAnswerByteForByte)
{
    QTemporaryDir work;
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    Context.AnswerLog = true;
    const QByteArray first =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<error>\r\n  <type>db</type>\r\n  <cause>erste</cause>\r\n</error>";
    const QByteArray second = QByteArray("<result>") + QByteArray(20000, 'z') + "</result>\r\n";
    for (const QByteArray& answer : {first, second}) {
        QTemporaryDir dir;
        WriteFileBytes(dir.path() + "/answer", answer);
        TTestServer server({"--answer-file", dir.path() + "/answer"});
        TTestDataJob job(Context, server.Url());
        job.Run();
        EXPECT_EQ(ReadFileBytes(work.path() + "/nivora_answer_TTestDataJob.xml"), answer);
    }
    {
        // An answer that is not 200 reaches neither the job nor the log.
        TTestServer server({"--status", "500"});
        TTestDataJob job(Context, server.Url());
        job.Run();
        EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultTransferFailed);
    }
    const QString log = work.path() + "/nivora_answer_TTestDataJob.xml";
    EXPECT_EQ(ReadFileBytes(log), QByteArray());
    EXPECT_EQ(QFile::permissions(log) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    QDir::setCurrent(oldCurrent);
}

// An answer without end stops at the cap, and so does its copy in the answer
// log: the job fails instead of filling the disk.
TEST_F(JobBaseTest, AnEndlessAnswerEndsTheJobAndItsAnswerLogAtTheCap)
{
    QTemporaryDir work;
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    Context.AnswerLog = true;
    const QString log = work.path() + "/nivora_answer_TTestDataJob.xml";
    for (const char* fault : {"endless-chunked", "endless-eof"}) {
        SCOPED_TRACE(fault);
        TTestServer server({"--fault", fault});
        TTestDataJob job(Context, server.Url());
        job.Run();
        EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultTransferFailed);
        EXPECT_TRUE(job.ErrorMessage().contains(QStringLiteral("l\u00e4nger als 64 MiB")))
            << job.ErrorMessage().toStdString();
        EXPECT_GT(QFileInfo(log).size(), 0) << "the answer was logged as it came";
        EXPECT_LE(QFileInfo(log).size(), MaxAnswerBytes);
    }
    QDir::setCurrent(oldCurrent);
}

TEST_F(JobBaseTest, PreviewWritesTheDocumentInsteadOfSendingIt)
{
    // Offline and no server: a preview asks nothing and connects nowhere.
    TFakeConnectivity offline;
    offline.IsOffline = true;
    Context.Transfer.Connectivity = &offline;
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/extart.xml");
    WriteFileBytes(file, "an older preview");
    Context.Credentials.SetSessionId(QStringLiteral("s42"));
    TTestDataJob job(Context, QStringLiteral("http://127.0.0.1:%1/index.php/migration").arg(ClosedPort()),
                     QStringLiteral("extart"),
                     QString::fromUtf8("  <vendor name=\"M\xc3\xbcller\">\r\n") + QString(3000, QLatin1Char('v')) +
                         QStringLiteral("\r\n  </vendor>\r\n"));
    job.SetPreviewFile(file);
    TEventRecorder events;
    events.Attach(job);
    job.Run();
    EXPECT_EQ(job.ResultCode(), 0);
    EXPECT_TRUE(job.ErrorMessage().isEmpty());
    EXPECT_EQ(offline.GoOnlineCalls, 0);
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<extart version=\"1.0\">\r\n  <client_info>\r\n"
        "    <version>" NV_VERSION_TEXT "</version>\r\n    <authkey>s42</authkey>\r\n  </client_info>\r\n"
        "  <vendor name=\"M\xfcller\">\r\n" +
        QByteArray(3000, 'v') + "\r\n  </vendor>\r\n</extart>";
    EXPECT_EQ(ReadFileBytes(file), expected);
    QStringList texts = events.Texts();
    EXPECT_EQ(texts, (QStringList{"", "Sende Daten an Server", "Sende Daten an Server"}));
    EXPECT_EQ(events.Events.last().Position, 100);
    EXPECT_EQ(FilesWithPrefix(out.path(), QStringLiteral("extart.xml.")), QStringList()); // no half-written copy left
}

// A preview put in place in the background counts once FinishPreview has seen
// it there: the document as the job wrote it, or the job's failure when the
// target changed while the job ran.
TEST_F(JobBaseTest, APreviewPutInPlaceInTheBackgroundCountsOnceItIsThere)
{
    struct TCase {
        const char* Name;
        const char* Earlier; // the file at the target before the run; none: nullptr
        void (*Meanwhile)(const QString& target);
        bool Written;
        const char* Says = nullptr; // after "Die Vorschau <file> ", when not written
    };
    const TCase cases[] = {
        {.Name = "a new preview", .Earlier = nullptr, .Meanwhile = nullptr, .Written = true},
        {.Name = "over an older preview", .Earlier = "an older preview", .Meanwhile = nullptr, .Written = true},
        {.Name = "a folder appeared at the target",
         .Earlier = nullptr,
         .Meanwhile = [](const QString& target) { ASSERT_TRUE(QDir().mkdir(target)); },
         .Written = false,
         .Says = "ist keine gew\u00f6hnliche Datei; sie wird nicht \u00fcberschrieben"},
        {.Name = "a link replaced the older preview",
         .Earlier = "an older preview",
         .Meanwhile =
             [](const QString& target) {
                 ASSERT_TRUE(QFile::remove(target));
                 ASSERT_TRUE(QFile::link(target + QStringLiteral(".victim"), target));
             },
         .Written = false,
         .Says = "ist eine symbolische Verkn\u00fcpfung; sie wird nicht \u00fcberschrieben"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir out;
        const QString file = out.path() + QStringLiteral("/extart.xml");
        if (c.Earlier)
            WriteFileBytes(file, c.Earlier);
        Context.Credentials.SetSessionId(QStringLiteral("s42"));
        TTestDataJob job(Context, QStringLiteral("http://127.0.0.1:%1/index.php/migration").arg(ClosedPort()),
                         QStringLiteral("extart"), QStringLiteral("  <vendor name=\"A\">\r\n  </vendor>\r\n"));
        job.SetPreviewFile(file);
        job.CommitPreviewInBackground();
        if (c.Meanwhile)
            job.OnWriteRequest = [&] { c.Meanwhile(file); };
        job.Run();
        EXPECT_TRUE(job.PreviewCommitPending());
        job.FinishPreview();
        EXPECT_FALSE(job.PreviewCommitPending());
        const QStringList left =
            QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, QStringList{QStringLiteral("extart.xml")}) << "nothing left beside the preview";
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".victim")));
        if (c.Written) {
            EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultOk);
            EXPECT_TRUE(job.ErrorMessage().isEmpty()) << job.ErrorMessage().toStdString();
            EXPECT_EQ(ReadFileBytes(file),
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<extart version=\"1.0\">\r\n"
                      "  <client_info>\r\n    <version>" NV_VERSION_TEXT "</version>\r\n    <authkey>s42</authkey>\r\n"
                      "  </client_info>\r\n  <vendor name=\"A\">\r\n  </vendor>\r\n</extart>");
        } else {
            EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultTransferFailed);
            // The message names the preview, as a failure during the run does.
            EXPECT_EQ(job.ErrorMessage(), LocalDataFailureMessage(QStringLiteral("Die Vorschau %1 ").arg(file) +
                                                                  QString::fromUtf8(c.Says)));
        }
    }
}
