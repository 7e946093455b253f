// The about dialog as a real window (configuration: tests/data/app/long-url-config.ini).
#include "app/uAbout.h"
#include "config/uConfiguration.h"
#include "config/uVersionInfo.h"
#include "resources/uArtwork.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct AboutTest : ::testing::Test {
    void SetUp() override { InitArtwork(); }
    const TConfiguration Config;
};

QLabel* Label(QWidget& dialog, const char* name)
{
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label;
}

} // namespace

TEST_F(AboutTest, TextsVersionAddressAndBoldTitles)
{
    QWidget owner;
    owner.show();
    TfrmAbout dialog(Config, &owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Über Muster Migration"));
    EXPECT_EQ(dialog.parentWidget(), &owner);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(
        Label(dialog, "labDialogTitle")->text(),
        QString::fromUtf8("Diese Applikation überträgt die Daten einer bestehenden Installation von Muster Bestellung "
                          "auf die Server von Muster Online."));
    EXPECT_EQ(Label(dialog, "labVersionTitle")->text(), QStringLiteral("Version:"));
    EXPECT_EQ(Label(dialog, "labVersion")->text(), QStringLiteral(NV_VERSION_TEXT));
    EXPECT_EQ(Label(dialog, "labUrlTitle")->text(), QStringLiteral("Server-URL:"));
    EXPECT_EQ(Label(dialog, "labUrl")->text(),
              QStringLiteral("http://bestellserver-migration.muster-handelsgesellschaft.example/index.php/migration"));
    const QString footnote = Label(dialog, "labCopy")->text();
    EXPECT_TRUE(footnote.startsWith(QStringLiteral("Muster Bestellung und Muster Online "))) << footnote.toStdString();
    EXPECT_FALSE(footnote.contains(QLatin1Char('%')));
    EXPECT_EQ(Label(dialog, "labCopy")->font().pointSize(), 6);
    EXPECT_FALSE(Label(dialog, "Image1")->pixmap().isNull());

    // Bold exactly the labels whose names end in "Title".
    QStringList bold;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->font().bold())
            bold << label->objectName();
    }
    bold.sort();
    EXPECT_EQ(bold, (QStringList{"labDialogTitle", "labUrlTitle", "labVersionTitle"}));

    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btnClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("&OK"));
    EXPECT_EQ(MnemonicProblems(&dialog), QStringList());
    EXPECT_TRUE(close->isDefault());

    // The long address widens the dialog instead of being cut at its edge.
    EXPECT_LE(Label(dialog, "labUrl")->geometry().right(), dialog.width());
    EXPECT_LE(close->geometry().right(), dialog.width());
    EXPECT_EQ(TextsThatDoNotFit(&dialog), QStringList());
    SaveScreenshot(&dialog, QStringLiteral("about"));
}

TEST_F(AboutTest, EnterEscapeAndTheButtonCloseWithOk)
{
    QWidget owner;
    owner.show();
    struct TCase {
        const char* Name;
        TModalAnswers::TStep Step;
    };
    const TCase cases[] = {
        {"button",
         [](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton); }},
        {"Enter", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); }},
        {"Escape", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int result = -1;
        TModalAnswers answers({[&](QWidget& w) {
            auto* dialog = qobject_cast<QDialog*>(&w);
            ASSERT_NE(dialog, nullptr);
            QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
            c.Step(w);
        }});
        ShowAboutDialog(Config, &owner);
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_EQ(result, QDialog::Accepted);
    }
}
