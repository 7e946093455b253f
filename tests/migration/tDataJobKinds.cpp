// The data kinds the program offers, as its start-up registers them: the real
// registrations, filtered by the configuration each case reads.
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "migration/uDataJobKinds.h"
#include "migration/uJobArchive.h"
#include "migration/uJobExtart.h"
#include "migration/uJobInventory.h"
#include "migration/uJobTemplates.h"
#include "net/uCredManager.h"
#include "net/uRunContext.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Extart = QString::fromUtf8("1|extart|Fremdartikel|TJobExtart|Fremdartikel \xc3\xbc"
                                         "bertragen...");
const QString Templates = QString::fromUtf8("50|templates|Vorlagen|TJobTemplates|Vorlagen \xc3\xbc"
                                            "bertragen...");
const QString Inventory = QString::fromUtf8("60|inventory|Inventar|TJobInventory|Inventar \xc3\xbc"
                                            "bertragen...");
const QString Archive = QString::fromUtf8("999|archive|Archiv|TJobArchive|Archiv \xc3\xbc"
                                          "bertragen...");

// One line per kind that registerKinds registers under configuration, in
// FillList's order: order|module key|display name|job class|job name.
QStringList RegisteredKinds(const TConfiguration& configuration,
                            void (*registerKinds)(TJobRepository&) = RegisterDataJobKinds)
{
    TJobRepository repository(configuration);
    registerKinds(repository);
    QList<TJobKindItem> items;
    repository.FillList(items);
    TCredManager credentials(configuration);
    const TRunContext context{&configuration, &credentials};
    QStringList lines;
    for (const TJobKindItem& item : items) {
        const std::unique_ptr<TJob> job = item.Registration->JobClass(context);
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(item.Registration->Order)
                     .arg(item.Registration->ModuleKey, item.DisplayName, job->ClassName(), job->Name());
    }
    return lines;
}

} // namespace

TEST(DataJobKinds, StartUpRegistersTheKindsTheModuleListEnables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TScopedEnv tmpDir("TMPDIR", dir.path().toUtf8());
    const TScopedEnv noOverride("NIVORA_MIGRATION_CONFIG", std::nullopt);
    const struct {
        const char* Name;
        std::optional<QByteArray> Config; // none: the program's own resource
        QStringList Expected;
    } cases[] = {
        {"this edition", std::nullopt, {Extart, Archive}},
        {"empty list",
         QByteArray("[config]\r\nmodname=custom_aw\r\nmodules=\r\n"),
         {Extart, Templates, Inventory, Archive}},
        {"no modules key", QByteArray("[config]\r\nmodname=custom_aw\r\n"), {Extart, Templates, Inventory, Archive}},
        {"capitals and blanks", QByteArray("[CONFIG]\r\nModules= archive , Templates\r\n"), {Templates, Archive}},
        {"no known key", QByteArray("[config]\r\nmodules=orders,scanner\r\n"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        if (c.Config)
            WriteFileBytes(path, *c.Config);
        EXPECT_EQ(RegisteredKinds(c.Config ? TConfiguration(path) : TConfiguration()), c.Expected);
        EXPECT_TRUE(FilesWithPrefix(dir.path(), QStringLiteral("nvm_config")).isEmpty());
    }
}

TEST(DataJobKinds, EachUploadJobRegistersItsOwnKind)
{
    const TConfiguration configuration(TestDataPath(QStringLiteral("migration/config.ini")));
    const struct {
        void (*Register)(TJobRepository&);
        QString Expected;
    } cases[] = {
        {RegisterJobExtart, Extart},
        {RegisterJobTemplates, Templates},
        {RegisterJobInventory, Inventory},
        {RegisterJobArchive, Archive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        EXPECT_EQ(RegisteredKinds(configuration, c.Register), QStringList{c.Expected});
    }
}
