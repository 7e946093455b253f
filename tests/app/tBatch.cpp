// Runs the real executable in batch and preview mode against the reference
// server and a sample installation.
#include "app/uCommandLine.h"
#include "app/uVersion.h"
#include "net/uInetDl.h"
#include "tests/support/uCs1504Simulator.h"
#include "tests/support/uDbTestFiles.h"
#include "tests/support/uEnglishWords.h"
#include "tests/support/uFakeBrowser.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uProgramRun.h"
#include "tests/support/uReportSchema.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uZipTestSupport.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

const QStringList AllKinds = {QStringLiteral("extart"), QStringLiteral("templates"), QStringLiteral("inventory"),
                              QStringLiteral("archive")};

class BatchTest : public ::testing::Test {
protected:
    QTemporaryDir FHome;
    TTestServer FServer;
    QProcessEnvironment FEnv;

    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        QDir home(FHome.path());
        for (const char* folder : {"run", "tmp", "work"})
            ASSERT_TRUE(home.mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(FHome.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.filePath(QStringLiteral("run")));
        FEnv.insert(QStringLiteral("WINEPREFIX"), FHome.filePath(QStringLiteral("wine")));
        FEnv.insert(QStringLiteral("TMPDIR"), FHome.filePath(QStringLiteral("tmp")));
        FEnv.remove(QStringLiteral("NIVORA_PASSWORD"));
        // Other tests play the offline application's Windows program under its usual name.
        FEnv.insert(QStringLiteral("NIVORA_OFFLINE_EXE"), QStringLiteral("nv-batch-test-offline-app.exe"));
        MakeSample(FHome.filePath(QStringLiteral("sample")));
        WriteConfig(QStringLiteral("extart,templates,inventory,archive"), FServer.Url());
        WriteFileBytes(PasswordFile(), QByteArray(TTestServer::Password) + "\n");
    }

    void MakeSample(const QString& folder)
    {
        QProcess sample;
        sample.start(BinaryDir() + QStringLiteral("/tools/sample/nivora-make-sample"),
                     {QStringLiteral("--customers"), QStringLiteral("3"), QStringLiteral("--orders"),
                      QStringLiteral("2"), folder});
        ASSERT_TRUE(sample.waitForFinished(60000));
        ASSERT_EQ(sample.exitCode(), 0) << sample.readAllStandardError().toStdString();
        // Lines NAME=VALUE for the environment.
        for (const QByteArray& line : sample.readAllStandardOutput().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                FEnv.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        ASSERT_TRUE(FEnv.contains(QStringLiteral("APPDATA")));
        ASSERT_TRUE(FEnv.contains(QStringLiteral("NIVORA_REGISTRY")));
    }

    void WriteConfig(const QString& modules, const QString& url)
    {
        const QString text = QStringLiteral("[config]\r\nmodname=custom_aw\r\nurl=%1\r\npublicurl=%2\r\nmodules=%3\r\n"
                                            "[strings]\r\nappname=Ardenwald Brisko\r\nshortappname=Brisko\r\n"
                                            "appnameonline=Brisko Online\r\n[mod.extart.fields]\r\ncls=class\r\n")
                                 .arg(url, QString(url).replace(QStringLiteral("/migration"), QString()), modules);
        WriteFileBytes(ConfigFile(), text.toUtf8());
        FEnv.insert(QStringLiteral("NIVORA_MIGRATION_CONFIG"), ConfigFile());
    }

    QString ConfigFile() const { return FHome.filePath(QStringLiteral("config.ini")); }
    QString PasswordFile() const { return FHome.filePath(QStringLiteral("password")); }
    QString PreviewFolder() const { return FHome.filePath(QStringLiteral("preview")); }

    QStringList BatchArgs(const QStringList& extra = {}) const
    {
        return QStringList{QStringLiteral("--batch"), QStringLiteral("--user"), QString::fromLatin1(TTestServer::User),
                           QStringLiteral("--password-file"), PasswordFile()} +
               extra;
    }

    TRunResult Run(const QStringList& args, const QProcessEnvironment& env, const QByteArray& input = {})
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FHome.filePath(QStringLiteral("work")));
        process.start(BinaryDir() + QStringLiteral("/app/nivora-migration"), args);
        EXPECT_TRUE(process.waitForStarted(10000));
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        return FinishProcess(process);
    }
    TRunResult Run(const QStringList& args, const QByteArray& input = {}) { return Run(args, FEnv, input); }

    // The sessions the server stored documents for.
    QStringList Sessions() const { return QDir(FServer.StoreFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

// Stderr in a failure message.
std::string Shown(const TRunResult& result)
{
    return ("exit " + QString::number(result.ExitCode) + "\n" + result.Err).toStdString();
}

TEST_F(BatchTest, PreviewShowsTheBytesTheBatchRunSendsApartFromTheAuthkey)
{
    const TRunResult preview = Run({QStringLiteral("--preview"), PreviewFolder()});
    ASSERT_EQ(preview.ExitCode, 0) << Shown(preview);
    EXPECT_TRUE(FServer.Journal().isEmpty()) << "a preview connects to nothing";

    const TRunResult batch = Run(BatchArgs());
    ASSERT_EQ(batch.ExitCode, 0) << Shown(batch);
    const QStringList sessions = Sessions();
    ASSERT_EQ(sessions.size(), 1);
    const QString session = sessions.first();
    EXPECT_FALSE(batch.Err.contains(session)) << "the session id is never printed";
    EXPECT_FALSE(batch.Out.contains(session));

    for (const QString& kind : AllKinds) {
        SCOPED_TRACE(kind.toStdString());
        const QByteArray previewed = ReadFileBytes(QDir(PreviewFolder()).filePath(kind + QStringLiteral(".xml")));
        QByteArray received = FServer.Received(session, kind);
        ASSERT_FALSE(received.isEmpty());
        const QByteArray authkey = "<authkey>" + session.toLatin1() + "</authkey>";
        ASSERT_TRUE(received.contains(authkey));
        received.replace(authkey, "<authkey></authkey>");
        EXPECT_EQ(previewed, received);
        EXPECT_TRUE(previewed.size() > 200) << "the sample's data reached the document";
    }
    // Job names and task texts go to stderr as the run goes.
    const QStringList started = batch.Err.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^== ")));
    EXPECT_EQ(started, QStringList({QStringLiteral("== Login"), QStringLiteral("== Fremdartikel \u00fcbertragen..."),
                                    QStringLiteral("== Vorlagen \u00fcbertragen..."),
                                    QStringLiteral("== Inventar \u00fcbertragen..."),
                                    QStringLiteral("== Archiv \u00fcbertragen...")}))
        << batch.Err.toStdString();
}

// The customers a run read, from its task texts.
QStringList CustomersRead(const TRunResult& result, const QString& task)
{
    QStringList customers;
    for (const QString& line : result.Err.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(task))
            customers << line.section(QLatin1Char(':'), 1).trimmed();
    return customers;
}

TEST_F(BatchTest, ChosenCustomersAndKindsAreSentInTheInstallationsAndRegistrysOrder)
{
    const QString task = QStringLiteral("Lese Vorlagen von Kunde:");
    const TRunResult all =
        Run({QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--kinds"), QStringLiteral("templates")});
    const QStringList installed = CustomersRead(all, task);
    ASSERT_EQ(installed.size(), 3) << Shown(all);

    const QString reversed = installed[2] + QLatin1Char(',') + installed[0];
    const TRunResult batch = Run(BatchArgs(
        {QStringLiteral("--kinds"), QStringLiteral("archive,templates"), QStringLiteral("--customers"), reversed}));
    ASSERT_EQ(batch.ExitCode, 0) << Shown(batch);
    EXPECT_EQ(CustomersRead(batch, task), QStringList({installed[0], installed[2]}));
    QStringList posted;
    for (const QString& line : FServer.Journal())
        posted << line.section(QLatin1Char(' '), 1, 1);
    ASSERT_EQ(posted.size(), 3) << posted.join(QLatin1Char('\n')).toStdString();
    const QDir stored(FServer.StoreFolder() + QLatin1Char('/') + Sessions().value(0));
    EXPECT_EQ(stored.entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("archive-1.xml"), QStringLiteral("templates-1.xml")}));
    // Templates (order 50) before the archive (order 999), whatever the list's order.
    const qsizetype templates = batch.Err.indexOf(QStringLiteral("== Vorlagen"));
    const qsizetype archive = batch.Err.indexOf(QStringLiteral("== Archiv"));
    EXPECT_TRUE(templates >= 0 && archive > templates) << batch.Err.toStdString();
    EXPECT_TRUE(posted.last().endsWith(QStringLiteral("/__nvid=") + Sessions().value(0)));
}

// The browser is handed a local page, readable by the user alone, that
// forwards to the public page with the session: the id is in no process's
// arguments, and the password is in no program's environment.
TEST_F(BatchTest, OpenBrowserShowsThePublicPageOfTheSessionAfterASuccessfulRun)
{
    const TFakeBrowser browser(FHome.filePath(QStringLiteral("browser")));
    QProcessEnvironment env = FEnv;
    env.insert(QStringLiteral("PATH"), browser.PathValue());
    env.insert(QStringLiteral("NIVORA_PASSWORD"), QString::fromLatin1(TTestServer::Password));
    const QStringList args = {
        QStringLiteral("--batch"), QStringLiteral("--user"),    QString::fromLatin1(TTestServer::User),
        QStringLiteral("--kinds"), QStringLiteral("templates"), QStringLiteral("--open-browser")};

    const TRunResult result = Run(args, env);
    ASSERT_EQ(result.ExitCode, 0) << Shown(result);
    ASSERT_TRUE(browser.WaitOpened());
    const QString session = Sessions().value(0);
    ASSERT_FALSE(session.isEmpty());
    const QString publicPage = QString(FServer.Url()).replace(QStringLiteral("/migration"), QString());
    EXPECT_FALSE(browser.Environment().contains("NIVORA_PASSWORD")) << browser.Environment().toStdString();
    EXPECT_FALSE(browser.Environment().contains(TTestServer::Password));
    EXPECT_FALSE(result.Err.contains(session));
    EXPECT_EQ(browser.ForwardedTo(), publicPage + QStringLiteral("/__nvid=") + session);
    EXPECT_FALSE(browser.HandedAddress().contains(session)) << browser.HandedAddress().toStdString();
    struct stat page {};
    ASSERT_EQ(::stat(QFile::encodeName(QUrl(browser.HandedAddress()).toLocalFile()).constData(), &page), 0);
    EXPECT_EQ(page.st_mode & 0777, 0600u);
}

// A browser that cannot be started or fails: the run says so, naming the
// public page without the session, and ends non-zero.
TEST_F(BatchTest, APublicPageThatCannotBeOpenedFailsTheRunWithoutShowingTheSession)
{
    const TFakeBrowser failing(FHome.filePath(QStringLiteral("failing")), 3);
    const QString publicPage = QString(FServer.Url()).replace(QStringLiteral("/migration"), QString());
    for (const QString& path : {FHome.filePath(QStringLiteral("nowhere")), failing.PathValue()}) {
        SCOPED_TRACE(path.toStdString());
        QProcessEnvironment env = FEnv;
        env.insert(QStringLiteral("PATH"), path);
        const TRunResult result = Run(
            BatchArgs({QStringLiteral("--kinds"), QStringLiteral("templates"), QStringLiteral("--open-browser")}), env);
        EXPECT_EQ(result.ExitCode, 1) << Shown(result);
        EXPECT_TRUE(result.Err.contains(
            QStringLiteral("Die Seite %1 konnte nicht im Webbrowser ge\u00f6ffnet werden.").arg(publicPage)))
            << Shown(result);
        for (const QString& session : Sessions())
            EXPECT_FALSE(result.Err.contains(session)) << Shown(result);
        EXPECT_FALSE(result.Err.contains(QStringLiteral("__nvid"))) << Shown(result);
    }
}

TEST_F(BatchTest, PasswordComesFromTheFileStandardInputOrTheEnvironment)
{
    struct TCase {
        const char* Name;
        QByteArray File;  // written to the password file when not empty
        QByteArray Input; // standard input
        bool FromStdin;
        bool FromEnv;
    };
    const QByteArray password = TTestServer::Password;
    const TCase cases[] = {
        {"file with LF", password + "\nsecond line\n", {}, false, false},
        {"file with CR LF", password + "\r\n", {}, false, false},
        {"file without line end", password, {}, false, false},
        {"standard input", {}, password + "\r\n", true, false},
        {"environment", {}, {}, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env = FEnv;
        QStringList args = {QStringLiteral("--batch"), QStringLiteral("--user"), QString::fromLatin1(TTestServer::User),
                            QStringLiteral("--kinds"), QStringLiteral("templates")};
        if (!c.File.isEmpty()) {
            WriteFileBytes(PasswordFile(), c.File);
            args << QStringLiteral("--password-file") << PasswordFile();
        }
        if (c.FromStdin)
            args << QStringLiteral("--password-file") << QStringLiteral("-");
        if (c.FromEnv)
            env.insert(QStringLiteral("NIVORA_PASSWORD"), QString::fromUtf8(password));
        const TRunResult result = Run(args, env, c.Input);
        EXPECT_EQ(result.ExitCode, 0) << Shown(result);
    }
}

TEST_F(BatchTest, HelpFitsAnEightyColumnTerminal)
{
    for (const QString& text : {UsageText(), ModeUsageText(TBatchOptions::TMode::Batch)})
        for (const QString& line : text.split(QLatin1Char('\n')))
            EXPECT_LT(line.size(), 80) << "wraps in an 80-column terminal: " << line.toStdString();
}

TEST_F(BatchTest, OptionFormsAsLinuxProgramsTakeThem)
{
    struct TCase {
        const char* Name;
        QStringList Args;
        int ExitCode;
        QString Out = {};     // all of stdout
        QString Err = {};     // all of stderr
        bool JsonOut = false; // stdout holds the report instead
        bool FullDisk = false;
    };
    const QString more = QStringLiteral("Mehr mit: nivora-migration --help\n");
    const QString version = ProgramVersion() + QLatin1Char('\n');
    const QString folder = PreviewFolder();
    const TCase cases[] = {
        {.Name = "--help", .Args = {"--help"}, .ExitCode = 0, .Out = UsageText()},
        {.Name = "-h", .Args = {"-h"}, .ExitCode = 0, .Out = UsageText()},
        {.Name = "--help anywhere", .Args = {"--user", "anna", "--help"}, .ExitCode = 0, .Out = UsageText()},
        {.Name = "--help after --batch",
         .Args = {"--batch", "--help"},
         .ExitCode = 0,
         .Out = ModeUsageText(TBatchOptions::TMode::Batch)},
        {.Name = "-h after --preview",
         .Args = {"--preview", folder, "-h"},
         .ExitCode = 0,
         .Out = ModeUsageText(TBatchOptions::TMode::Preview)},
        {.Name = "--version", .Args = {"--version"}, .ExitCode = 0, .Out = version},
        {.Name = "-V after --batch", .Args = {"--batch", "-V"}, .ExitCode = 0, .Out = version},
        {.Name = "--version with an extra argument",
         .Args = {"--version", "extra"},
         .ExitCode = 2,
         .Err = "nivora-migration: \u00dcberz\u00e4hliges Argument: extra\n" + more},
        {.Name = "--help on a full disk",
         .Args = {"--help"},
         .ExitCode = 5,
         .Err = "nivora-migration: Die Standardausgabe kann nicht geschrieben werden: " +
                QString::fromLocal8Bit(std::strerror(ENOSPC)) + "\n",
         .FullDisk = true},
        {.Name = "unknown option",
         .Args = {"--fast"},
         .ExitCode = 2,
         .Err = "nivora-migration: Unbekannte Option: --fast\n" + more},
        {.Name = "unknown short option",
         .Args = {"--batch", "-x"},
         .ExitCode = 2,
         .Err = "nivora-migration: Unbekannte Option: -x\n" + more},
        {.Name = "a switch with a value",
         .Args = {"--log=ja"},
         .ExitCode = 2,
         .Err = "nivora-migration: --log nimmt keinen Wert\n" + more},
        {.Name = "an option for a mode without it",
         .Args = {"--user", "anna"},
         .ExitCode = 2,
         .Err = "nivora-migration: --user gilt nur mit --batch oder --preview\n" + more},
        {.Name = "two modes",
         .Args = {"--batch", "--preview", folder},
         .ExitCode = 2,
         .Err = "nivora-migration: --batch und --preview schlie\u00dfen einander aus\n" + more},
        {.Name = "-- ends the options",
         .Args = {"--preview", folder, "--", "--kinds"},
         .ExitCode = 2,
         .Err = "nivora-migration: \u00dcberz\u00e4hliges Argument: --kinds\n" + more},
        {.Name = "--opt=value and - for the report on stdout",
         .Args = {"--preview=" + folder, "--kinds=extart", "--report", "-"},
         .ExitCode = 0,
         .JsonOut = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcess process;
        process.setProcessEnvironment(FEnv);
        process.setWorkingDirectory(FHome.filePath(QStringLiteral("work")));
        if (c.FullDisk)
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(BinaryDir() + QStringLiteral("/app/nivora-migration"), c.Args);
        ASSERT_TRUE(process.waitForStarted(10000));
        process.closeWriteChannel();
        const TRunResult result = FinishProcess(process);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << Shown(result);
        if (c.JsonOut) {
            EXPECT_TRUE(MatchesReportSchema(result.Out.toUtf8()));
            const QJsonDocument report = QJsonDocument::fromJson(result.Out.toUtf8());
            EXPECT_EQ(report[QStringLiteral("exitCode")].toInt(-1), 0) << result.Out.toStdString();
            EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("extart.xml"))));
            EXPECT_FALSE(QFile::exists(FHome.filePath(QStringLiteral("work/-")))) << "no file named -";
            continue;
        }
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err, c.Err);
    }
    EXPECT_TRUE(FServer.Journal().isEmpty());
}

TEST_F(BatchTest, ProgressLinesOffATerminalAtMostOnePerCustomer)
{
    // Three customers, two orders each: every order and template is a task text.
    const QStringList preview = {QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--kinds"),
                                 QStringLiteral("templates,archive")};
    const TRunResult normal = Run(preview);
    const TRunResult verbose = Run(preview + QStringList{QStringLiteral("--verbose")});
    const TRunResult quiet = Run(preview + QStringList{QStringLiteral("-q")});
    for (const TRunResult* result : {&normal, &verbose, &quiet})
        ASSERT_EQ(result->ExitCode, 0) << Shown(*result);
    const QStringList lines = normal.Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Per job its name and one line per customer.
    EXPECT_LE(lines.size(), 2 * (1 + 3)) << Shown(normal);
    EXPECT_EQ(CustomersRead(normal, QStringLiteral("Lese Vorlagen von Kunde:")).size(), 3) << Shown(normal);
    EXPECT_GT(verbose.Err.count(QLatin1Char('\n')), lines.size() + 6) << "every order and template: " << Shown(verbose);
    EXPECT_EQ(quiet.Err, QString()) << "nothing but warnings and errors";

    const TRunResult both = Run(preview + QStringList{QStringLiteral("--quiet"), QStringLiteral("-v")});
    EXPECT_EQ(both.ExitCode, 2) << Shown(both);
}

TEST_F(BatchTest, ProgressOnATerminalFitsItsWidthAndEndsItsLine)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    constexpr int Columns = 40;
    winsize size{};
    size.ws_col = Columns;
    size.ws_row = 24;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    const QString terminal = QString::fromLocal8Bit(ptsname(master));
    QByteArray shown;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
    });

    // Documents above 2 KiB show their upload as a bar.
    QProcess process;
    process.setProcessEnvironment(FEnv);
    process.setWorkingDirectory(FHome.filePath(QStringLiteral("work")));
    process.setStandardErrorFile(terminal);
    process.start(BinaryDir() + QStringLiteral("/app/nivora-migration"), BatchArgs());
    ASSERT_TRUE(process.waitForStarted(10000));
    process.closeWriteChannel();
    const TRunResult result = FinishProcess(process);
    reader.join(); // the terminal's last writer is gone
    close(master);
    EXPECT_EQ(result.ExitCode, 0) << shown.toStdString();

    const QString text = QString::fromLocal8Bit(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n'))) << "the last line is ended: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("] 100 %"))) << text.toStdString();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // What is rewritten in place must fit: the terminal would wrap it into new lines.
        const QStringList rewritten = line.split(QLatin1Char('\r'));
        for (QString part : rewritten.mid(1)) {
            part.remove(QStringLiteral("\033[K"));
            EXPECT_LT(part.size(), Columns) << part.toStdString();
        }
    }
}

TEST_F(BatchTest, UsageErrorsSendNothing)
{
    struct TCase {
        const char* Name;
        QStringList Args;
        const char* Message; // how the error line starts after the program's name
    };
    const QString user = QString::fromLatin1(TTestServer::User);
    const QString password = PasswordFile();
    const QString emptyPassword = FHome.filePath(QStringLiteral("empty"));
    WriteFileBytes(emptyPassword, "\n");
    const QStringList login = {"--batch", "--user", user, "--password-file", password};
    const TCase cases[] = {
        {"no user", {"--batch", "--password-file", password}, "--batch braucht --user"},
        {"no password",
         {"--batch", "--user", user},
         "Kein Passwort: --password-file angeben oder NIVORA_PASSWORD setzen"},
        {"empty password", {"--batch", "--user", user, "--password-file", emptyPassword}, "Das Passwort ist leer"},
        {"unreadable password file",
         {"--batch", "--user", user, "--password-file", FHome.filePath("missing")},
         "Die Passwortdatei "},
        {"unknown customer", login + QStringList{"--customers", "100,4711"},
         "Die Kundennummer 100 ist nicht in der Installation"},
        {"unknown kind", login + QStringList{"--kinds", "extart,orders"},
         "Die Datenart orders wird in dieser Ausgabe nicht angeboten"},
        {"empty list item", login + QStringList{"--kinds", "extart,"}, "--kinds: leerer Eintrag in \"extart,\""},
        {"short serial", login + QStringList{"--scanner-serial", "0123456789ABCDE"},
         "--scanner-serial braucht 16 Hexadezimalziffern, nicht \"0123456789ABCDE\""},
        {"serial not hexadecimal", login + QStringList{"--scanner-serial", "0123456789ABCDEG"},
         "--scanner-serial braucht 16 Hexadezimalziffern"},
        {"unknown option", login + QStringList{"--fast"}, "Unbekannte Option: --fast"},
        {"option without value", {"--batch", "--user"}, "--user braucht einen Wert"},
        {"preview without folder", {"--preview", "--kinds", "extart"}, "--preview braucht einen Ordner"},
        {"report in a missing folder", login + QStringList{"--report", FHome.filePath("missing/report.json")},
         "--report: Der Ordner von "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRunResult result = Run(c.Args);
        EXPECT_EQ(result.ExitCode, 2) << Shown(result);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("nivora-migration: ") + QString::fromUtf8(c.Message)))
            << Shown(result);
    }
    EXPECT_TRUE(FServer.Journal().isEmpty()) << FServer.Journal().join(QLatin1Char('\n')).toStdString();

    // A kind this edition does not enable.
    WriteConfig(QStringLiteral("extart,archive"), FServer.Url());
    const TRunResult disabled = Run(BatchArgs({QStringLiteral("--kinds"), QStringLiteral("templates")}));
    EXPECT_EQ(disabled.ExitCode, 2) << Shown(disabled);
    EXPECT_TRUE(FServer.Journal().isEmpty());
}

TEST_F(BatchTest, AFailedServerJobEndsTheRunWithItsMessage)
{
    WriteFileBytes(PasswordFile(), "falsch\n");
    const TRunResult result = Run(BatchArgs());
    EXPECT_EQ(result.ExitCode, 1) << Shown(result);
    EXPECT_EQ(FServer.Journal().size(), 1) << "the rest of the queue is skipped";
    EXPECT_TRUE(Sessions().isEmpty());
    EXPECT_FALSE(result.Err.contains(QLatin1Char('\r'))) << "CR LF shown as line breaks";
}

TEST_F(BatchTest, AnInstallationWithoutAWritableCustomerIsAUsageErrorForDataKinds)
{
    // Customer folders the user may not write do not count: their archives could not be packed again.
    const QString cidFolder = FEnv.value(QStringLiteral("APPDATA")) + QStringLiteral("/Nivora/custom_aw/CID");
    const QStringList customers = QDir(cidFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(customers.isEmpty());
    for (const QString& cid : customers)
        ASSERT_TRUE(
            QFile::setPermissions(cidFolder + QLatin1Char('/') + cid, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const TRunResult result = Run(BatchArgs());
    EXPECT_EQ(result.ExitCode, 2) << Shown(result);
    EXPECT_TRUE(result.Err.contains(QStringLiteral("keine Kundennummer, mit der das Programm arbeiten kann")))
        << Shown(result);
    EXPECT_TRUE(result.Err.contains(QStringLiteral("schreibgesch\u00fctzt"))) << Shown(result);
    EXPECT_TRUE(FServer.Journal().isEmpty()) << "nothing is sent";

    // Without a data kind there is nothing to send for a customer: the login binds the scanner.
    WriteConfig(QStringLiteral("nokind"), FServer.Url());
    const TRunResult login = Run(BatchArgs({QStringLiteral("--scanner-serial"), QStringLiteral("0123456789ABCDEF")}));
    EXPECT_EQ(login.ExitCode, 0) << Shown(login);
    EXPECT_EQ(FServer.Journal().size(), 1) << "the login alone";

    for (const QString& cid : customers)
        QFile::setPermissions(cidFolder + QLatin1Char('/') + cid,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(BatchTest, TheScannerSerialGoesWithTheLoginInCapitals)
{
    // A server that records what it is sent and answers every document with a session.
    TCaptureServer capture("<answer><session-id>0123456789abcdef0123456789abcdef</session-id></answer>");
    WriteConfig(QStringLiteral("templates"), capture.Url());
    TCs1504Simulator scanner;
    scanner.SetDeviceId(QByteArray::fromHex("00A1B2C3D4E5F607"));
    const QString dosDevices = FHome.filePath(QStringLiteral("wine/dosdevices"));
    ASSERT_TRUE(QDir().mkpath(dosDevices));
    ASSERT_TRUE(QFile::link(scanner.SlavePath(), dosDevices + QStringLiteral("/com1"))); // the sample's ComPort 0

    struct TCase {
        const char* Name;
        QStringList Options;
        QByteArray Line;
    };
    const TCase cases[] = {
        {"given", {"--scanner-serial", "fedcba9876543210"}, "    <scanner>FEDCBA9876543210</scanner>\r\n"},
        {"read from the scanner", {"--read-scanner"}, "    <scanner>00A1B2C3D4E5F607</scanner>\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const qsizetype before = capture.Bodies().size();
        const TRunResult result = Run(BatchArgs(c.Options));
        ASSERT_EQ(result.ExitCode, 0) << Shown(result);
        const QList<QByteArray> bodies = capture.Bodies().mid(before);
        ASSERT_EQ(bodies.size(), 2); // login and templates
        EXPECT_TRUE(bodies[0].startsWith("<?xml") && bodies[0].contains("<login"));
        EXPECT_TRUE(bodies[0].contains(c.Line)) << bodies[0].toStdString();
    }
}

TEST_F(BatchTest, AFailedScannerReadSendsNothing)
{
    // COM1 of the sample's registry leads nowhere.
    const QString dosDevices = FHome.filePath(QStringLiteral("wine/dosdevices"));
    ASSERT_TRUE(QDir().mkpath(dosDevices));
    ASSERT_TRUE(QFile::link(FHome.filePath(QStringLiteral("no-such-tty")), dosDevices + QStringLiteral("/com1")));
    const TRunResult result = Run(BatchArgs({QStringLiteral("--read-scanner")}));
    EXPECT_EQ(result.ExitCode, 1) << Shown(result);
    EXPECT_TRUE(FServer.Journal().isEmpty());
}

TEST_F(BatchTest, GuardConfigurationAndUnexpectedFailuresHaveTheirOwnExitCodes)
{
    {
        SCOPED_TRACE("the offline application runs");
        const auto holder = StartOfflineApplication(FEnv);
        const TRunResult result = Run(BatchArgs());
        holder->closeWriteChannel();
        holder->waitForFinished(10000);
        EXPECT_EQ(result.ExitCode, 3) << Shown(result);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("Ardenwald Brisko wird bereits ausgef\u00fchrt.")))
            << Shown(result);
    }
    {
        SCOPED_TRACE("the configuration cannot be read");
        QProcessEnvironment env = FEnv;
        env.insert(QStringLiteral("NIVORA_MIGRATION_CONFIG"), FHome.filePath(QStringLiteral("no-such-config.ini")));
        const TRunResult result = Run(BatchArgs(), env);
        EXPECT_EQ(result.ExitCode, 4) << Shown(result);
        EXPECT_TRUE(result.Err.contains(
            QStringLiteral("Die Konfiguration kann nicht gelesen werden: Die Datei %1 aus NIVORA_MIGRATION_CONFIG kann "
                           "nicht gelesen werden: ")
                .arg(FHome.filePath(QStringLiteral("no-such-config.ini")))))
            << Shown(result);
    }
    {
        SCOPED_TRACE("an unexpected error");
        // The answer log of the login cannot be created where a folder holds its name.
        ASSERT_TRUE(QDir(FHome.filePath(QStringLiteral("work"))).mkpath(QStringLiteral("nivora_answer_TJobLogin.xml")));
        const TRunResult result = Run(BatchArgs({QStringLiteral("--log")}));
        EXPECT_EQ(result.ExitCode, 5) << Shown(result);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("nivora_answer_TJobLogin.xml"))) << Shown(result);
    }
    EXPECT_TRUE(FServer.Journal().isEmpty());
}

QJsonObject ReadReport(const QString& path)
{
    QJsonParseError error;
    const QByteArray bytes = ReadFileBytes(path);
    EXPECT_TRUE(MatchesReportSchema(bytes));
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

QStringList Strings(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

TEST_F(BatchTest, InventoryLinesThatCannotBeReadAreNamedInAWarning)
{
    const QString customers = FEnv.value(QStringLiteral("APPDATA")) + QStringLiteral("/Nivora/custom_aw/CID/");
    QStringList withDatabase;
    for (const QString& cid : QDir(customers).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(customers + cid + QStringLiteral("/nivora.db")))
            withDatabase << cid;
    ASSERT_FALSE(withDatabase.isEmpty());
    const QString cid = withDatabase.first();
    // Two article lines whose quantity is no number, in the customer's first inventory.
    CreateDatabase(
        customers + cid,
        QStringLiteral(
            "insert into inventoryRecord2 (inventory, inv_quant) select min(id), 'viel' from inventories;"
            "insert into inventoryRecord2 (inventory, inv_quant) select min(id), 'wenig' from inventories;"));
    const TRunResult preview =
        Run({QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--kinds"), QStringLiteral("inventory")});
    ASSERT_EQ(preview.ExitCode, 0) << Shown(preview);
    const QString warning = QStringLiteral("Kunde %1: 2 Zeilen der Tabelle \"inventoryRecord2\" ausgelassen, "
                                           "weil ein Wert nicht gelesen werden kann.")
                                .arg(cid);
    EXPECT_EQ(preview.Err.split(QLatin1Char('\n')).filter(QStringLiteral("Warnung")),
              QStringList{QStringLiteral("Warnung: ") + warning})
        << preview.Err.toStdString();

    // Among other kinds, whose previews are put in place while the next job
    // runs, the report still gives the warning to the job that told it.
    const QString report = FHome.filePath(QStringLiteral("warnings.json"));
    const TRunResult kinds =
        Run({QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--kinds"),
             QStringLiteral("extart,templates,inventory,archive"), QStringLiteral("--report"), report});
    ASSERT_EQ(kinds.ExitCode, 0) << Shown(kinds);
    QStringList told;
    for (const QJsonValue& job : ReadReport(report)[QStringLiteral("jobs")].toArray())
        told << job[QStringLiteral("kind")].toString() + QStringLiteral(": ") +
                    Strings(job[QStringLiteral("warnings")]).join(QStringLiteral(" | "));
    EXPECT_EQ(told, (QStringList{QStringLiteral("extart: "), QStringLiteral("templates: "),
                                 QStringLiteral("inventory: ") + warning, QStringLiteral("archive: ")}));
}

// Elements by their path from the root, as an XML parser reads the document.
QMap<QString, qint64> ElementPaths(const QByteArray& document)
{
    QMap<QString, qint64> counts;
    QStringList path;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            ++counts[path.join(QLatin1Char('/'))];
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return counts;
}

// What the report counts in each kind's document.
const QMap<QString, QMap<QString, QString>> ReportedElements = {
    {QStringLiteral("extart"),
     {{QStringLiteral("vendors"), QStringLiteral("extart/entries/vendor")},
      {QStringLiteral("products"), QStringLiteral("extart/entries/vendor/products/product")}}},
    {QStringLiteral("templates"),
     {{QStringLiteral("templates"), QStringLiteral("templates/entries/template")},
      {QStringLiteral("articles"), QStringLiteral("templates/entries/template/orderset")}}},
    {QStringLiteral("inventory"),
     {{QStringLiteral("storageLocations"), QStringLiteral("inventory/storlocs/storloc")},
      {QStringLiteral("inventories"), QStringLiteral("inventory/inventory_records/record")},
      {QStringLiteral("articleLines"), QStringLiteral("inventory/inventory_records/record/sets/set")}}},
    {QStringLiteral("archive"),
     {{QStringLiteral("orders"), QStringLiteral("archive/entries/order")},
      {QStringLiteral("articleLines"), QStringLiteral("archive/entries/order/orderset")}}},
};

TEST_F(BatchTest, TheReportTellsWhatTheServerReceivedAndWhatAPreviewWrote)
{
    const QString folder = FHome.filePath(QStringLiteral("reports"));
    const QString report = folder + QStringLiteral("/run.json");
    WriteFileBytes(report, "an earlier report\n");
    QStringList installed = QDir(FEnv.value(QStringLiteral("APPDATA")) + QStringLiteral("/Nivora/custom_aw/CID"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(installed.size(), 3);
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "batch");
        const TRunResult result =
            Run(preview ? QStringList{QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--report"), report}
                        : BatchArgs({QStringLiteral("--report"), report}));
        ASSERT_EQ(result.ExitCode, 0) << Shown(result);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.json")});
        const QJsonObject json = ReadReport(report);
        EXPECT_EQ(json[QStringLiteral("mode")].toString(),
                  preview ? QStringLiteral("preview") : QStringLiteral("batch"));
        EXPECT_EQ(json[QStringLiteral("exitCode")].toInt(-1), 0);
        EXPECT_EQ(json[QStringLiteral("message")].toString(), QString());
        EXPECT_EQ(Strings(json[QStringLiteral("skipped")]), QStringList());

        const QString session = Sessions().value(0);
        QStringList jobs;
        QStringList kinds;
        for (const QJsonValue& value : json[QStringLiteral("jobs")].toArray()) {
            const QJsonObject job = value.toObject();
            const QString kind = job[QStringLiteral("moduleKey")].toString();
            jobs << (kind.isEmpty() ? job[QStringLiteral("job")].toString() : kind);
            kinds << job[QStringLiteral("kind")].toString();
            SCOPED_TRACE(jobs.last().toStdString());
            EXPECT_EQ(job[QStringLiteral("resultCode")].toInt(-1), 0);
            EXPECT_EQ(job[QStringLiteral("result")].toString(), QStringLiteral("ok"));
            EXPECT_LE(job[QStringLiteral("durationMs")].toInteger(-1), json[QStringLiteral("durationMs")].toInteger());
            EXPECT_EQ(job[QStringLiteral("message")].toString(), QString());
            if (kind.isEmpty())
                continue;
            const QByteArray document =
                preview ? ReadFileBytes(QDir(PreviewFolder()).filePath(kind + QStringLiteral(".xml")))
                        : FServer.Received(session, kind);
            ASSERT_FALSE(document.isEmpty());
            EXPECT_EQ(job[QStringLiteral("documentBytes")].toInteger(), document.size());
            EXPECT_EQ(job[QStringLiteral("bytesSent")].toInteger(), preview ? 0 : document.size());
            const QMap<QString, qint64> elements = ElementPaths(document);
            QJsonObject expected;
            const QMap<QString, QString> paths = ReportedElements.value(kind);
            for (auto it = paths.begin(); it != paths.end(); ++it) {
                EXPECT_GT(elements.value(it.value()), 0)
                    << it.value().toStdString() << ": the sample's data reached the document";
                expected.insert(it.key(), elements.value(it.value()));
            }
            EXPECT_EQ(job[QStringLiteral("counts")].toObject(), expected);
            QStringList customers = Strings(job[QStringLiteral("customers")]);
            customers.sort();
            EXPECT_EQ(customers, kind == QLatin1String("extart") ? QStringList() : installed);
        }
        EXPECT_EQ(jobs, (preview ? QStringList() : QStringList{QStringLiteral("TJobLogin")}) + AllKinds);
        EXPECT_EQ(kinds, (preview ? QStringList() : QStringList{QStringLiteral("login")}) + AllKinds);
    }
}

TEST_F(BatchTest, TheReportIsWrittenWhenTheRunFails)
{
    struct TCase {
        const char* Name;
        QStringList Args;
        int ExitCode;
        QString Message; // its beginning
        QStringList Jobs;
        QStringList Skipped;
    };
    const QString report = FHome.filePath(QStringLiteral("report.json"));
    const QStringList withReport{QStringLiteral("--report"), report};
    WriteFileBytes(FHome.filePath(QStringLiteral("wrong")), "falsch\n");
    const TCase cases[] = {
        {"a refused password",
         QStringList{QStringLiteral("--batch"), QStringLiteral("--user"), QString::fromLatin1(TTestServer::User),
                     QStringLiteral("--password-file"), FHome.filePath(QStringLiteral("wrong"))} +
             withReport,
         1,
         QStringLiteral("Fehler in \"Login\":\n"),
         {QStringLiteral("TJobLogin")},
         AllKinds},
        {"a customer not in the installation",
         BatchArgs({QStringLiteral("--customers"), QStringLiteral("4711")}) + withReport,
         2,
         QStringLiteral("nivora-migration: Die Kundennummer 4711 ist nicht in der Installation"),
         {},
         {}},
        {"an unknown option",
         QStringList{QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--fast")} + withReport,
         2,
         QStringLiteral("nivora-migration: Unbekannte Option: --fast"),
         {},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(report);
        const TRunResult result = Run(c.Args);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << Shown(result);
        const QJsonObject json = ReadReport(report);
        EXPECT_EQ(json[QStringLiteral("exitCode")].toInt(-1), c.ExitCode);
        EXPECT_TRUE(json[QStringLiteral("message")].toString().startsWith(c.Message))
            << json[QStringLiteral("message")].toString().toStdString();
        QStringList jobs;
        for (const QJsonValue& job : json[QStringLiteral("jobs")].toArray()) {
            jobs << job[QStringLiteral("job")].toString();
            // The refused login: the server's result code and its message.
            EXPECT_EQ(job[QStringLiteral("resultCode")].toInt(-1), 4);
            EXPECT_EQ(job[QStringLiteral("result")].toString(), QStringLiteral("authRefused"));
            EXPECT_EQ(job[QStringLiteral("kind")].toString(), QStringLiteral("login"));
            EXPECT_TRUE(json[QStringLiteral("message")].toString().endsWith(job[QStringLiteral("message")].toString()));
            EXPECT_FALSE(job[QStringLiteral("message")].toString().isEmpty());
        }
        EXPECT_EQ(jobs, c.Jobs);
        EXPECT_EQ(Strings(json[QStringLiteral("skipped")]), c.Skipped);
    }
}

// A report path that is a link, a node or a folder is refused before anything
// is sent, and what it is or points to stays as it was.
TEST_F(BatchTest, AReportThatCannotBeWrittenIsAUsageErrorBeforeAnythingIsSent)
{
    const QString victim = FHome.filePath(QStringLiteral("victim"));
    WriteFileBytes(victim, "precious\n");
    const QString link = FHome.filePath(QStringLiteral("link.json"));
    const QString dangling = FHome.filePath(QStringLiteral("dangling.json"));
    const QString fifo = FHome.filePath(QStringLiteral("fifo.json"));
    const QString node = FHome.filePath(QStringLiteral("null.json"));
    const QString folder = FHome.filePath(QStringLiteral("folder.json"));
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_TRUE(QFile::link(FHome.filePath(QStringLiteral("created-by-the-run")), dangling));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // A node like /dev/null in this private folder; making one needs root.
    const bool haveNode = ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct TCase {
        const char* Name;
        QString Path;
        const char* Says;
    };
    const TCase cases[] = {
        {.Name = "link to a file", .Path = link, .Says = "ist eine symbolische Verkn\u00fcpfung"},
        {.Name = "link to nothing", .Path = dangling, .Says = "ist eine symbolische Verkn\u00fcpfung"},
        {.Name = "fifo", .Path = fifo, .Says = "ist keine gew\u00f6hnliche Datei"},
        {.Name = "device node", .Path = node, .Says = "ist keine gew\u00f6hnliche Datei"},
        {.Name = "folder", .Path = folder, .Says = "ist keine gew\u00f6hnliche Datei"},
    };
    for (const TCase& c : cases) {
        if (c.Path == node && !haveNode)
            continue;
        SCOPED_TRACE(c.Name);
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.Path).constData(), &before), 0);
        for (const QStringList& args :
             {BatchArgs({QStringLiteral("--report"), c.Path}),
              QStringList{QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--report"), c.Path}}) {
            const TRunResult result = Run(args);
            EXPECT_EQ(result.ExitCode, 2) << Shown(result);
            EXPECT_TRUE(result.Err.contains(QStringLiteral("nivora-migration: --report: Der Bericht %1 ").arg(c.Path) +
                                            QString::fromUtf8(c.Says)))
                << Shown(result);
            EXPECT_EQ(result.Err.count(QStringLiteral("Der Bericht")), 1) << Shown(result);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.Path).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_TRUE(FServer.Journal().isEmpty()) << FServer.Journal().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QDir(PreviewFolder()).exists()) << "a preview wrote nothing either";
    EXPECT_EQ(ReadFileBytes(victim), "precious\n");
    EXPECT_FALSE(QFileInfo::exists(FHome.filePath(QStringLiteral("created-by-the-run"))));
}

// A run whose report folder and preview folder are on a full file system (a
// small tmpfs, mounted in a mount namespace of the run's own): the run fails,
// and the earlier report and preview stay as they were.
TEST_F(BatchTest, AFullDiskFailsTheRunAndKeepsTheEarlierReportAndPreview)
{
    const QString full = FHome.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    // The shell mounts, writes the earlier files, fills the disk, runs the
    // program and prints what the files hold then, before the mount goes.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=256k nv-full \"$0\" || exit 77\n"
        "mkdir \"$0/preview\" && printf 'an earlier report\\n' > \"$0/run.json\" &&"
        " printf 'an earlier preview\\n' > \"$0/preview/extart.xml\" || exit 78\n"
        "head -c 1048576 /dev/zero > \"$0/filler\" 2>/dev/null\n"
        "\"$@\"\nrc=$?\ncat \"$0/run.json\" \"$0/preview/extart.xml\"\nls -A \"$0\" \"$0/preview\"\nexit $rc\n");
    const QString program = BinaryDir() + QStringLiteral("/app/nivora-migration");
    const QStringList report{QStringLiteral("--report"), full + QStringLiteral("/run.json")};
    for (const QStringList& args : {BatchArgs({QStringLiteral("--kinds"), QStringLiteral("extart")}) + report,
                                    QStringList{QStringLiteral("--preview"), full + QStringLiteral("/preview"),
                                                QStringLiteral("--kinds"), QStringLiteral("extart")} +
                                        report}) {
        SCOPED_TRACE(args.first().toStdString());
        QProcess process;
        process.setProcessEnvironment(FEnv);
        process.start(QStringLiteral("unshare"),
                      QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                  QStringLiteral("sh"), QStringLiteral("-c"), script, full, program} +
                          args);
        const TRunResult result = FinishProcess(process);
        if (result.ExitCode == 77 || result.Err.contains(QStringLiteral("unshare")))
            GTEST_SKIP() << "no small file system can be mounted here: " << result.Err.toStdString();
        EXPECT_NE(result.ExitCode, 0) << Shown(result);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("No space left on device"))) << Shown(result);
        EXPECT_EQ(result.Out, QStringLiteral("an earlier report\nan earlier preview\n"
                                             "%1:\nfiller\npreview\nrun.json\n\n%1/preview:\nextart.xml\n")
                                  .arg(full));
    }
}

// A preview is put in place while the next job runs. One that cannot be (its
// target is a mount point, which rename refuses) still fails its job and the
// run, in the report too, and the other kind's document is there.
TEST_F(BatchTest, APreviewThatCannotBePutInPlaceFailsItsJobAfterTheNextJobRan)
{
    struct TCase {
        const char* Busy; // the kind whose preview file is a mount point
        const char* JobName;
        QStringList Results; // extart's, then templates'
    };
    const TCase cases[] = {
        {.Busy = "extart", .JobName = "Fremdartikel", .Results = {"transferFailed", "ok"}},
        {.Busy = "templates", .JobName = "Vorlagen", .Results = {"ok", "transferFailed"}},
    };
    const QString script =
        QStringLiteral("mkdir \"$0/preview\" && : > \"$0/busy\" && : > \"$0/preview/$1.xml\" || exit 78\n"
                       "mount --bind \"$0/busy\" \"$0/preview/$1.xml\" || exit 77\n"
                       "shift\n\"$@\"\nrc=$?\nls -A \"$0/preview\"\nexit $rc\n");
    const QString program = BinaryDir() + QStringLiteral("/app/nivora-migration");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Busy);
        const QString folder = FHome.filePath(QStringLiteral("busy-") + QString::fromLatin1(c.Busy));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString report = folder + QStringLiteral("/run.json");
        QProcess process;
        process.setProcessEnvironment(FEnv);
        process.start(QStringLiteral("unshare"),
                      QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                  QStringLiteral("sh"), QStringLiteral("-c"), script, folder,
                                  QString::fromLatin1(c.Busy), program, QStringLiteral("--preview"),
                                  folder + QStringLiteral("/preview"), QStringLiteral("--kinds"),
                                  QStringLiteral("extart,templates"), QStringLiteral("--report"), report});
        const TRunResult result = FinishProcess(process);
        if (result.ExitCode == 77 || result.Err.contains(QStringLiteral("unshare")))
            GTEST_SKIP() << "no file can be mounted here: " << result.Err.toStdString();
        EXPECT_EQ(result.ExitCode, 1) << Shown(result);
        const QString preview =
            folder + QStringLiteral("/preview/") + QString::fromLatin1(c.Busy) + QStringLiteral(".xml");
        EXPECT_TRUE(result.Err.contains(QStringLiteral("Fehler in \"%1").arg(QString::fromLatin1(c.JobName))))
            << Shown(result);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("Die Vorschau %1 kann nicht geschrieben werden: ").arg(preview)))
            << Shown(result);
        EXPECT_EQ(result.Out, QStringLiteral("extart.xml\ntemplates.xml\n")) << "nothing left beside the previews";
        const QJsonObject json = ReadReport(report);
        EXPECT_EQ(json[QStringLiteral("exitCode")].toInt(-1), 1);
        QStringList kinds;
        QStringList results;
        for (const QJsonValue& job : json[QStringLiteral("jobs")].toArray()) {
            kinds << job[QStringLiteral("kind")].toString();
            results << job[QStringLiteral("result")].toString();
        }
        EXPECT_EQ(kinds, (QStringList{QStringLiteral("extart"), QStringLiteral("templates")}));
        EXPECT_EQ(results, c.Results);
    }
}

// A customer folder whose name is no valid UTF-8 cannot be named by a customer
// number: it is left out, and said so on stderr and in the report.
TEST_F(BatchTest, ACustomerFolderWhoseNameIsNoValidUtf8IsLeftOutWithAWarning)
{
    const QString cidFolder = FEnv.value(QStringLiteral("APPDATA")) + QStringLiteral("/Nivora/custom_aw/CID/");
    ASSERT_EQ(::mkdir((QFile::encodeName(cidFolder) + "M\xfcller").constData(), 0755), 0);
    const QString report = FHome.filePath(QStringLiteral("report.json"));
    const TRunResult result = Run({QStringLiteral("--preview"), PreviewFolder(), QStringLiteral("--kinds"),
                                   QStringLiteral("templates"), QStringLiteral("--report"), report});
    EXPECT_EQ(result.ExitCode, 0) << Shown(result);
    const QString warning =
        QStringLiteral("Der Kundenordner %1M\u00fcller wurde ausgelassen, weil sein Name kein g\u00fcltiges UTF-8 ist.")
            .arg(cidFolder);
    EXPECT_TRUE(result.Err.contains(warning)) << Shown(result);
    EXPECT_TRUE(ReadFileBytes(report).contains(warning.toUtf8())) << ReadFileBytes(report).toStdString();
    EXPECT_TRUE(MatchesReportSchema(ReadFileBytes(report)));
}

// A build that was given no server address keeps the reserved .invalid host:
// the login says so and how to set one, instead of blaming the connection.
TEST_F(BatchTest, ABuildWithoutAServerAddressSaysSoInsteadOfBlamingTheConnection)
{
    struct TCase {
        const char* Name;
        QString Url; // empty: the configuration built into the program
        QString Host;
    };
    const TCase cases[] = {
        {.Name = "the built-in configuration", .Url = QString(), .Host = "migration.nivora.invalid"},
        {.Name = "a port, capitals and the root's dot",
         .Url = "http://shop.INVALID.:8080/migration",
         .Host = "shop.INVALID.:8080"},
    };
    const QString report = FHome.filePath(QStringLiteral("report.json"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env = FEnv;
        if (c.Url.isEmpty())
            env.remove(QStringLiteral("NIVORA_MIGRATION_CONFIG"));
        else
            WriteConfig(QStringLiteral("extart,archive"), c.Url);
        const TRunResult result = Run(BatchArgs({QStringLiteral("--report"), report}), c.Url.isEmpty() ? env : FEnv);
        EXPECT_EQ(result.ExitCode, 1) << Shown(result);
        EXPECT_TRUE(result.Err.contains(
            QStringLiteral("Dieses Programm wurde ohne die Adresse eines Bestellservers gebaut: %1 ist ein Platzhalter")
                .arg(c.Host)))
            << Shown(result);
        EXPECT_TRUE(result.Err.contains(QStringLiteral("NIVORA_MIGRATION_CONFIG"))) << Shown(result);
        EXPECT_FALSE(result.Err.contains(QStringLiteral("Internet"))) << Shown(result);
        const QJsonArray jobs = ReadReport(report)[QStringLiteral("jobs")].toArray();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0][QStringLiteral("kind")].toString(), QStringLiteral("login"));
        EXPECT_EQ(jobs[0][QStringLiteral("result")].toString(), QStringLiteral("transferFailed"));
    }
    EXPECT_TRUE(FServer.Journal().isEmpty());
}

// Each fault of the installation, the configuration and the network that the
// other tests make, under a German and a French locale: every text batch mode
// shows (stderr and the report's messages) is German, glibc's error texts are
// in the locale's language, and no English sentence is left.
TEST_F(BatchTest, FaultsAreToldWithoutAnEnglishSentenceUnderAGermanAndAFrenchLocale)
{
    const QString cid = FEnv.value(QStringLiteral("APPDATA")) + QStringLiteral("/Nivora/custom_aw/");
    const QString customer =
        QDir(cid + QStringLiteral("CID")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).value(0);
    ASSERT_FALSE(customer.isEmpty());
    // The file a fault damages, and what it holds instead.
    struct TCase {
        const char* Name;
        QString Damaged = QString(); // empty: nothing in the installation
        QByteArray Bytes = QByteArray();
        QString Url = QString(); // the server; empty: the test server
        bool MissingConfiguration = false;
        int ExitCode;
        QString Shown; // a part of what stderr says
    };
    // An archive whose one entry would land outside its folder.
    const QString escaping = FHome.filePath(QStringLiteral("escaping.zip"));
    WriteZip(escaping, {{.Name = "../evil.xml", .Data = "x"}});
    const TCase cases[] = {
        {.Name = "missing configuration",
         .MissingConfiguration = true,
         .ExitCode = 4,
         .Shown = "Die Konfiguration kann nicht gelesen werden: Die Datei "},
        {.Name = "damaged database",
         .Damaged = cid + QStringLiteral("CommonData/nivora.db"),
         .Bytes = QByteArray(4096, 'x'),
         .ExitCode = 1,
         .Shown = "kann nicht gelesen werden (SQLite-Fehler 26)."},
        {.Name = "damaged archive",
         .Damaged = cid + QStringLiteral("CID/") + customer + QStringLiteral("/de_orders.hs2"),
         .Bytes = "PK\x03\x04 kein Archiv",
         .ExitCode = 1,
         .Shown = "kann nicht ge\u00f6ffnet werden (libzip-Fehler 19)."},
        {.Name = "archive entry leading out of its folder",
         .Damaged = cid + QStringLiteral("CID/") + customer + QStringLiteral("/de_orders.hs2"),
         .Bytes = ReadFileBytes(escaping),
         .ExitCode = 1,
         .Shown = "den Eintrag ../evil.xml, der aus dem Ordner hinausf\u00fchrt; es wurde nichts entpackt."},
        {.Name = "refused connection",
         .Url = "http://127.0.0.1:1/index.php/migration",
         .ExitCode = 1,
         .Shown = "12029: Es konnte keine Verbindung mit dem Server hergestellt werden"},
    };
    const QString report = FHome.filePath(QStringLiteral("report.json"));
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        const QString missing = SystemErrorText(locale, ENOENT);
        ASSERT_FALSE(missing.isEmpty()) << locale << " is not generated: run scripts/install-deps as root";
        ASSERT_NE(missing, SystemErrorText("C", ENOENT)) << "glibc has no texts for " << locale;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.Name);
            const QByteArray original = c.Damaged.isEmpty() ? QByteArray() : ReadFileBytes(c.Damaged);
            if (!c.Damaged.isEmpty())
                WriteFileBytes(c.Damaged, c.Bytes);
            WriteConfig(QStringLiteral("extart,templates,inventory,archive"), c.Url.isEmpty() ? FServer.Url() : c.Url);
            QProcessEnvironment env = FEnv;
            for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
                env.remove(QLatin1String(name));
            env.insert(QStringLiteral("LANG"), QLatin1String(locale));
            if (c.MissingConfiguration)
                env.insert(QStringLiteral("NIVORA_MIGRATION_CONFIG"), FHome.filePath(QStringLiteral("none.ini")));
            QFile::remove(report);
            const TRunResult result = Run(BatchArgs({QStringLiteral("--report"), report}), env);
            if (!c.Damaged.isEmpty())
                WriteFileBytes(c.Damaged, original);

            EXPECT_EQ(result.ExitCode, c.ExitCode) << Shown(result);
            EXPECT_TRUE(result.Err.contains(c.Shown)) << Shown(result);
            if (c.MissingConfiguration) {
                EXPECT_TRUE(result.Err.contains(missing)) << "glibc's text in the locale's language\n" << Shown(result);
            }
            QStringList texts{result.Err};
            const QJsonObject json = ReadReport(report);
            texts << json[QStringLiteral("message")].toString();
            for (const QJsonValue& job : json[QStringLiteral("jobs")].toArray())
                texts << job[QStringLiteral("message")].toString() << job[QStringLiteral("name")].toString()
                      << Strings(job[QStringLiteral("warnings")]);
            for (const QString& text : texts)
                EXPECT_EQ(EnglishWordsIn(text), QStringList()) << text.toStdString();
        }
    }
}

} // namespace
