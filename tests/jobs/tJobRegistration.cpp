#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "net/uRunContext.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TKindJob : public TJob {
public:
    explicit TKindJob(const QString& name) : TJob(QStringLiteral("TKindJob")) { SetName(name); }
    void Execute() override {}
};

struct TKind {
    qint32 Order;
    const char* Key;
    const char* DisplayName;
};

// The four data kinds, registered in an order unlike their sort order.
const TKind Kinds[] = {
    {999, "archive", "Archiv"},
    {60, "inventory", "Inventar"},
    {1, "extart", "Fremdartikel"},
    {50, "templates", "Vorlagen"},
};

void RegisterKinds(TJobRepository& repository)
{
    for (const TKind& kind : Kinds) {
        const QString name = QString::fromUtf8(kind.DisplayName);
        repository.Register(
            TJobRegistration(kind.Order, QString::fromLatin1(kind.Key), name,
                             [name](const TRunContext&) { return std::make_unique<TKindJob>(name + " job"); }));
    }
}

QStringList Texts(const QList<TJobKindItem>& items)
{
    QStringList texts;
    for (const TJobKindItem& item : items)
        texts.append(item.DisplayName);
    return texts;
}

// A configuration read from an INI text, as the program reads its own.
class JobRepositoryTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::optional<TScopedEnv> Tmp;
    std::optional<TScopedEnv> Override;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Tmp.emplace("TMPDIR", Dir.path().toLocal8Bit());
    }

    std::unique_ptr<TConfiguration> ConfigurationWithModules(const QByteArray& modules)
    {
        const QString path = Dir.filePath("config.ini");
        WriteFileBytes(path, "[config]\r\nmodname=custom_aw\r\nmodules=" + modules + "\r\n");
        Override.emplace("NIVORA_MIGRATION_CONFIG", path.toLocal8Bit());
        return std::make_unique<TConfiguration>();
    }
};

} // namespace

TEST_F(JobRepositoryTest, ListsTheEnabledKindsSortedByOrder)
{
    const struct {
        QByteArray Modules;
        QStringList Expected;
    } cases[] = {
        {"extart,archive", {"Fremdartikel", "Archiv"}},
        {"", {"Fremdartikel", "Vorlagen", "Inventar", "Archiv"}},
        {"archive, templates", {"Vorlagen", "Archiv"}},
        {"orders,scanner", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Modules.toStdString());
        const auto configuration = ConfigurationWithModules(c.Modules);
        TJobRepository repository(*configuration);
        RegisterKinds(repository);

        QList<TJobKindItem> items{{QStringLiteral("left over"), nullptr}};
        repository.FillList(items);
        EXPECT_EQ(Texts(items), c.Expected);
        for (const TJobKindItem& item : items) {
            ASSERT_NE(item.Registration, nullptr);
            EXPECT_EQ(item.Registration->DisplayName, item.DisplayName);
        }

        QList<TJobKindItem> again = items;
        repository.FillList(again);
        EXPECT_EQ(Texts(again), c.Expected) << "listing twice replaces the list";
        for (qsizetype i = 0; i < again.size() && i < items.size(); ++i)
            EXPECT_EQ(again[i].Registration, items[i].Registration);
    }
}

TEST_F(JobRepositoryTest, RegisterAnswersWhetherTheKindWasKept)
{
    const auto configuration = ConfigurationWithModules("extart,archive");
    TJobRepository repository(*configuration);
    const TJobRegistration* kept = repository.Register(TJobRegistration(
        1, "extart", "Fremdartikel", [](const TRunContext&) { return std::make_unique<TKindJob>("Fremdartikel"); }));
    const TJobRegistration* dropped = repository.Register(TJobRegistration(
        50, "templates", "Vorlagen", [](const TRunContext&) { return std::make_unique<TKindJob>("Vorlagen"); }));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(dropped, nullptr);
    QList<TJobKindItem> items;
    repository.FillList(items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Registration, kept);
    EXPECT_EQ(kept->Order, 1);
    EXPECT_EQ(kept->ModuleKey, "extart");
    EXPECT_EQ(kept->DisplayName, "Fremdartikel");
}

TEST_F(JobRepositoryTest, JobClassCreatesANewJobEachTime)
{
    const auto configuration = ConfigurationWithModules(""); // every kind enabled
    TJobRepository repository(*configuration);
    const TJobRegistration* registration = repository.Register(TJobRegistration(
        60, "inventory", "Inventar", [](const TRunContext&) { return std::make_unique<TKindJob>("Inventar"); }));
    ASSERT_NE(registration, nullptr);
    const TRunContext context;
    const std::unique_ptr<TJob> first = registration->JobClass(context);
    const std::unique_ptr<TJob> second = registration->JobClass(context);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->Name(), "Inventar");
}

namespace {
class TContextJob : public TJob {
public:
    explicit TContextJob(const TRunContext& context) : TJob(QStringLiteral("TContextJob")), Context(&context) {}
    void Execute() override {}
    const TRunContext* Context;
};
} // namespace

TEST(JobRegistration, JobClassOfHandsTheRunContextToTheConstructor)
{
    const TJobRegistration registration(1, "extart", "Fremdartikel", JobClassOf<TContextJob>());
    const TRunContext context{.AnswerLog = true};
    const std::unique_ptr<TJob> job = registration.JobClass(context);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Name(), "TContextJob");
    EXPECT_EQ(dynamic_cast<const TContextJob&>(*job).Context, &context);
}
