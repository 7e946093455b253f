// The data kinds the program offers, as its start-up registers them: each case
// runs the registration in a process of its own, since the configuration and
// the registry are process-wide and made once.
#include "uProgramRun.h"
#include "uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Extart = QString::fromUtf8("1|extart|Fremdartikel|TJobExtart|Fremdartikel \xc3\xbc" "bertragen...");
const QString Templates = QString::fromUtf8("50|templates|Vorlagen|TJobTemplates|Vorlagen \xc3\xbc" "bertragen...");
const QString Inventory = QString::fromUtf8("60|inventory|Inventar|TJobInventory|Inventar \xc3\xbc" "bertragen...");
const QString Archive = QString::fromUtf8("999|archive|Archiv|TJobArchive|Archiv \xc3\xbc" "bertragen...");

} // namespace

TEST(DataJobKinds, StartUpRegistersTheKindsTheModuleListEnables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* Name;
        std::optional<QByteArray> Config; // none: the program's own resource
        QStringList Expected;
    } cases[] = {
        {"this edition", std::nullopt, {Extart, Archive}},
        {"empty list", QByteArray("[config]\r\nmodname=custom_aw\r\nmodules=\r\n"), {Extart, Templates, Inventory, Archive}},
        {"no modules key", QByteArray("[config]\r\nmodname=custom_aw\r\n"), {Extart, Templates, Inventory, Archive}},
        {"capitals and blanks", QByteArray("[CONFIG]\r\nModules= archive , Templates\r\n"), {Templates, Archive}},
        {"no known key", QByteArray("[config]\r\nmodules=orders,scanner\r\n"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.remove(QStringLiteral("NIVORA_MIGRATION_CONFIG"));
        if (c.Config) {
            const QString path = dir.filePath(QStringLiteral("config.ini"));
            WriteFileBytes(path, *c.Config);
            env.insert(QStringLiteral("NIVORA_MIGRATION_CONFIG"), path);
        }
        QProcess lister;
        lister.setProcessEnvironment(env);
        lister.start(BinaryDir() + QStringLiteral("/tests/jobs/nv_job_kinds"), QStringList());
        ASSERT_TRUE(lister.waitForStarted(10000));
        const TRunResult result = FinishProcess(lister);
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        EXPECT_EQ(result.Out.split(u'\n', Qt::SkipEmptyParts), c.Expected);
        EXPECT_TRUE(FilesWithPrefix(dir.path(), QStringLiteral("nvm_config")).isEmpty());
    }
}
