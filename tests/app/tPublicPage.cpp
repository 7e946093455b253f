// The forwarding page handed to the browser: readable while the browser may
// still start, gone afterwards; gone at once when the browser fails.
#include "app/uPublicPage.h"
#include "tests/support/uFakeBrowser.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class PublicPageTest : public ::testing::Test {
protected:
    QTemporaryDir FHome;
    QString Runtime() const { return FHome.filePath(QStringLiteral("run")); }
    QStringList Pages() const { return QDir(Runtime()).entryList(QDir::Files | QDir::Hidden); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Runtime())); }
};

TEST_F(PublicPageTest, TheHandedPageIsThereForTheBrowserAndRemovedAfterItsLifetime)
{
    const TFakeBrowser browser(FHome.filePath(QStringLiteral("browser")));
    const TScopedEnv path("PATH", browser.PathValue().toUtf8());
    const TScopedEnv runtime("XDG_RUNTIME_DIR", Runtime().toUtf8());
    const QString url = QStringLiteral("http://127.0.0.1:1/__nvid=0123456789abcdef");

    OpenInBrowser(url, std::chrono::seconds(2));
    ASSERT_TRUE(browser.WaitOpened());
    const QString page = QUrl(browser.HandedAddress()).toLocalFile();
    EXPECT_EQ(QFileInfo(page).path(), Runtime());
    EXPECT_EQ(browser.ForwardedTo(), url) << "the page is there after the browser was handed it";
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(page); }, 20000)) << "the page stays";
    EXPECT_EQ(Pages(), QStringList());
}

TEST_F(PublicPageTest, APageABrowserFailedToOpenIsRemovedAtOnce)
{
    const TFakeBrowser failing(FHome.filePath(QStringLiteral("failing")), 3);
    const TScopedEnv path("PATH", failing.PathValue().toUtf8());
    const TScopedEnv runtime("XDG_RUNTIME_DIR", Runtime().toUtf8());
    EXPECT_THROW(OpenInBrowser(QStringLiteral("http://127.0.0.1:1/__nvid=42")), EPublicPageError);
    EXPECT_EQ(Pages(), QStringList());
}

} // namespace
