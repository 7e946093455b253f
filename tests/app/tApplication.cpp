// Starts the real executable and looks at what it shows: the guard's message
// while the offline application runs, the main window otherwise, the crash
// report when the configuration cannot be read.
#include "tests/support/uEnglishWords.h"
#include "tests/support/uProgramRun.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir FHome;

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NIVORA_TEST_AUTOCLOSE"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("APPDATA"), FHome.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("WINEPREFIX"), FHome.filePath(QStringLiteral("wine")));
        env.insert(QStringLiteral("TMPDIR"), FHome.filePath(QStringLiteral("tmp")));
        env.remove(QStringLiteral("NIVORA_MIGRATION_CONFIG"));
        env.remove(QStringLiteral("NIVORA_REGISTRY"));
        // Other tests play the offline application's Windows program under its usual name.
        env.insert(QStringLiteral("NIVORA_OFFLINE_EXE"), QStringLiteral("nv-startup-test-offline-app.exe"));
        const QString shots = qEnvironmentVariable("NV_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            env.insert(QStringLiteral("NIVORA_TEST_SCREENSHOT_DIR"), shots);
        return env;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        QDir(FHome.path()).mkpath(QStringLiteral("run"));
        QDir(FHome.path()).mkpath(QStringLiteral("tmp"));
        QFile::setPermissions(FHome.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    std::unique_ptr<QProcess> Start(const QStringList& args, const QProcessEnvironment& env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(BinaryDir() + QStringLiteral("/app/nivora-migration"), args);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    static TRunResult Finish(QProcess& process) { return FinishProcess(process, 60000); }

    TRunResult Run(const QStringList& args, const QProcessEnvironment& env)
    {
        auto process = Start(args, env);
        return Finish(*process);
    }
};

TEST_F(StartupTest, VersionPrintsTheFourPartVersion)
{
    const TRunResult result = Run({QStringLiteral("--version")}, Environment());
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+\\n$")).match(result.Out).hasMatch())
        << result.Out.toStdString();
}

TEST_F(StartupTest, GuardRefusesWhileTheOfflineApplicationRuns)
{
    const QProcessEnvironment env = Environment();
    // The helper plays the offline application: it holds a lock in the instance folder.
    const auto holder = StartOfflineApplication(env);
    const TRunResult result = Run({}, env);
    holder->closeWriteChannel();
    holder->waitForFinished(10000);

    EXPECT_EQ(result.ExitCode, 3) << "the exit code batch mode has for it";
    EXPECT_TRUE(result.Out.startsWith(QStringLiteral(
        "[message] Brisko Migration\n"
        "Ardenwald Brisko wird bereits ausgef\u00fchrt. Bitte beenden Sie Ardenwald Brisko, um die Migration durchzuf\u00fchren\n")))
        << result.Out.toStdString();
    EXPECT_FALSE(result.Out.contains(QStringLiteral("[main]"))) << "no window may open";
}

// The names come from the configuration; the message's own words stay as they are.
TEST_F(StartupTest, GuardMessageWithEmptyAndOddNames)
{
    const struct {
        QByteArray Strings;
        QString Expected;
    } cases[] = {
        {"",
         QStringLiteral("[message]  Migration\n"
                        " wird bereits ausgef\u00fchrt. Bitte beenden Sie , um die Migration durchzuf\u00fchren\n")},
        {"appname=A%2B %1\r\nshortappname=%s\r\n",
         QStringLiteral(
             "[message] %s Migration\n"
             "A%2B %1 wird bereits ausgef\u00fchrt. Bitte beenden Sie A%2B %1, um die Migration durchzuf\u00fchren\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Strings.toStdString());
        QProcessEnvironment env = Environment();
        const QString config = FHome.filePath(QStringLiteral("config.ini"));
        WriteFileBytes(config, "[config]\r\nmodname=custom_aw\r\n[strings]\r\n" + c.Strings);
        env.insert(QStringLiteral("NIVORA_MIGRATION_CONFIG"), config);
        const auto holder = StartOfflineApplication(env);
        const TRunResult result = Run({}, env);
        holder->closeWriteChannel();
        holder->waitForFinished(10000);

        EXPECT_EQ(result.ExitCode, 3) << result.Err.toStdString();
        EXPECT_TRUE(result.Out.startsWith(c.Expected)) << result.Out.toStdString();
        EXPECT_FALSE(result.Out.contains(QStringLiteral("[main]")));
    }
}

TEST_F(StartupTest, TwoCopiesOfTheWizardBothStart)
{
    const QProcessEnvironment env = Environment();
    auto first = Start({}, env);
    auto second = Start({}, env);
    for (QProcess* process : {first.get(), second.get()}) {
        const TRunResult result = Finish(*process);
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        EXPECT_TRUE(result.Out.startsWith(QStringLiteral("[main] Ardenwald Brisko Migration\n")))
            << result.Out.toStdString();
    }
}

TEST_F(StartupTest, UnreadableConfigurationShowsTheCrashReport)
{
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("NIVORA_MIGRATION_CONFIG"), FHome.filePath(QStringLiteral("missing.ini")));
    const TRunResult result = Run({}, env);
    EXPECT_EQ(result.ExitCode, 4) << "the exit code batch mode has for it";
    EXPECT_TRUE(
        result.Out.startsWith(QStringLiteral("[crash-report] Unerwarteter Fehler\nTyp: ENoConfigurationResource\n"
                                             "Meldung: Die Datei %1 aus NIVORA_MIGRATION_CONFIG kann nicht gelesen "
                                             "werden: ")
                                  .arg(FHome.filePath(QStringLiteral("missing.ini")))))
        << result.Out.toStdString();
    EXPECT_FALSE(result.Out.contains(QStringLiteral("[main]")));

    // Under a German and a French locale: the report in the window's language,
    // glibc's text in the locale's, and no English sentence.
    struct TCase {
        const char* Locale;
        QString Message;
    };
    for (const TCase& c :
         {TCase{"de_DE.UTF-8", "Meldung: Die Datei %1 aus NIVORA_MIGRATION_CONFIG kann nicht gelesen werden: %2"},
          TCase{"fr_FR.UTF-8", "Le fichier %1 de NIVORA_MIGRATION_CONFIG ne peut pas \u00eatre lu : %2"}}) {
        SCOPED_TRACE(c.Locale);
        const QString missing = SystemErrorText(c.Locale, ENOENT);
        ASSERT_FALSE(missing.isEmpty()) << c.Locale << " is not generated: run scripts/install-deps as root";
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), QLatin1String(c.Locale));
        const TRunResult shown = Run({}, env);
        EXPECT_EQ(shown.ExitCode, 4);
        EXPECT_TRUE(shown.Out.contains(c.Message.arg(FHome.filePath(QStringLiteral("missing.ini")), missing)))
            << shown.Out.toStdString();
        for (const QString& line : shown.Out.split(QLatin1Char('\n')))
            EXPECT_EQ(EnglishWordsIn(line), QStringList()) << line.toStdString();
    }
}

TEST_F(StartupTest, WithoutADisplayTheWizardSaysSoInGerman)
{
    QProcessEnvironment env = Environment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    const TRunResult result = Run({}, env);
    EXPECT_EQ(result.ExitCode, 5);
    EXPECT_EQ(result.Err, QStringLiteral("nivora-migration: Der Assistent braucht eine grafische Anzeige, es ist keine "
                                         "erreichbar.\n(DISPLAY nicht gesetzt, WAYLAND_DISPLAY nicht gesetzt, "
                                         "QT_QPA_PLATFORM nicht gesetzt)\nOhne Fenster l\u00e4uft die Migration mit "
                                         "--batch.\nMehr mit: nivora-migration --help\n"));
}

// The wizard asks for the password itself: one given in NIVORA_PASSWORD is
// taken out of its environment and wiped where the process's first
// environment block holds it (what /proc/PID/environ shows every process of
// the user, and what a core dump would keep), before any window is up.
TEST_F(StartupTest, TheWizardWipesAPasswordGivenInTheEnvironment)
{
    const QByteArray secret = "Wizard-Secret-1f3a";
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("NIVORA_PASSWORD"), QString::fromLatin1(secret));
    auto process = Start({}, env);
    const QString environ = QStringLiteral("/proc/%1/environ").arg(process->processId());
    // Read again and again while the wizard runs: its block is readable (it
    // holds what this test gave it) and no longer holds the password.
    bool wipedWhileRunning = false;
    while (!wipedWhileRunning && process->state() == QProcess::Running) {
        QFile file(environ);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray block = file.readAll();
            wipedWhileRunning =
                block.contains("NIVORA_OFFLINE_EXE=nv-startup-test-offline-app.exe") && !block.contains(secret);
        }
        process->waitForFinished(5);
    }
    const TRunResult result = process->state() == QProcess::NotRunning
                                  ? TRunResult{process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
                                               QString::fromUtf8(process->readAllStandardError())}
                                  : Finish(*process);
    EXPECT_TRUE(wipedWhileRunning) << "the password stayed in the environment while the wizard ran";
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    EXPECT_TRUE(result.Out.startsWith(QStringLiteral("[main] "))) << result.Out.toStdString();
}

// The windows are a module beside the program (<bin>/../lib/<triplet>/nivora-migration):
// a program copied away from it still prints its version and runs batch mode
// and preview, and the wizard says in German what it lacks.
TEST_F(StartupTest, ProgramWithoutItsWindowsModule)
{
    // The program finds the module by its own path, which has no links in it.
    const QString home = QFileInfo(FHome.path()).canonicalFilePath();
    const QString program = home + QStringLiteral("/bin/nivora-migration");
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(BinaryDir() + QStringLiteral("/app/nivora-migration"), program));

    QProcess version;
    version.setProcessEnvironment(Environment());
    version.start(program, {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForStarted(10000));
    const TRunResult printed = Finish(version);
    EXPECT_EQ(printed.ExitCode, 0) << printed.Err.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+\n$")).match(printed.Out).hasMatch())
        << printed.Out.toStdString();

    QProcess wizard;
    wizard.setProcessEnvironment(Environment());
    wizard.start(program, QStringList());
    ASSERT_TRUE(wizard.waitForStarted(10000));
    const TRunResult result = Finish(wizard);
    EXPECT_EQ(result.ExitCode, 5);
    const QRegularExpression expected(
        QStringLiteral("^nivora-migration: Die Fenster des Assistenten k\u00f6nnen nicht geladen werden: %1/lib/"
                       "([a-z0-9_-]+/)?nivora-migration/nivora-migration-windows\\.so: ")
            .arg(QRegularExpression::escape(home)));
    EXPECT_TRUE(expected.match(result.Err).hasMatch()) << result.Err.toStdString();
    EXPECT_TRUE(result.Err.endsWith(QLatin1Char('\n'))) << result.Err.toStdString();
    EXPECT_TRUE(result.Out.isEmpty()) << result.Out.toStdString();
}

// Qt does not let exceptions cross its event loop: the application object
// catches what a handler throws, shows the report, and the program goes on.
TEST_F(StartupTest, FailingGuiHandlerShowsTheCrashReport)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->start(BinaryDir() + QStringLiteral("/tests/app/nv_failing_handler"), QStringList());
    ASSERT_TRUE(process->waitForStarted(10000));
    const TRunResult result = Finish(*process);
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    const QRegularExpression expected(QStringLiteral("^\\[crash-report\\] Unerwarteter Fehler\n"
                                                     "Typ: EHandlerFailure\n"
                                                     "Meldung: The handler failed\n"
                                                     "Version: \\d+\\.\\d+\\.\\d+\\.\\d+\n"
                                                     "Zeit: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n"
                                                     "\n?\\[after\\]\n$"));
    EXPECT_TRUE(expected.match(result.Out).hasMatch()) << result.Out.toStdString();
}

} // namespace
