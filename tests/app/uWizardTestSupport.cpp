#include "tests/app/uWizardTestSupport.h"
#include "app/uTranslations.h"
#include "config/uConfiguration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uDataJobKinds.h"
#include "resources/uArtwork.h"
#include "tests/support/uAccessibleTree.h"
#include "tests/support/uScreenshot.h"
#include "tools/sample/uSampleInstallation.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

TWizardWorld::TWizardWorld()
{
    QDir home(FHome.path());
    for (const char* folder : {"run", "tmp", "wine/dosdevices"})
        home.mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The sample's scanner port is COM1.
    QFile::link(FScanner.SlavePath(), home.filePath(QStringLiteral("wine/dosdevices/com1")));

    TSampleOptions options;
    options.Folder = home.filePath(QStringLiteral("sample"));
    options.Size.Customers = 3;
    options.Size.Orders = 2;
    const TSampleResult sample = MakeSampleInstallation(options);
    FAppData = sample.AppData;

    const QString config = home.filePath(QStringLiteral("config.ini"));
    const QString url = FServer.Url();
    WriteFileBytes(config, QStringLiteral("[config]\r\nmodname=custom_aw\r\nurl=%1\r\npublicurl=%2\r\n"
                                          "modules=extart,templates,inventory,archive\r\n"
                                          "[strings]\r\nappname=Ardenwald Brisko\r\nshortappname=Brisko\r\n"
                                          "appnameonline=Brisko Online\r\n[mod.extart.fields]\r\ncls=class\r\n")
                               .arg(url, QString(url).replace(QStringLiteral("/migration"), QString()))
                               .toUtf8());
    auto set = [this](const char* name, const QString& value) {
        FEnv.push_back(std::make_unique<TScopedEnv>(name, QFile::encodeName(value)));
    };
    set("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")));
    set("WINEPREFIX", home.filePath(QStringLiteral("wine")));
    set("TMPDIR", home.filePath(QStringLiteral("tmp")));
    set("APPDATA", sample.AppData);
    set("NIVORA_REGISTRY", sample.Registry);
    set("NIVORA_MIGRATION_CONFIG", config);
    FEnv.push_back(std::make_unique<TScopedEnv>("NIVORA_DIALUP_COMMAND", std::nullopt));
    FEnv.push_back(std::make_unique<TScopedEnv>("http_proxy", std::nullopt));
    // As the wizard starts: its pictures and Qt's German buttons.
    InitArtwork();
    InstallTranslations();
    FObjects = std::make_unique<TProcessObjects>();
    RegisterDataJobKinds(FObjects->JobRepository());
    FProgressReport = std::make_unique<TfrmProgressReport>(FObjects->JobWorker());
}

TWizardWorld::~TWizardWorld()
{
    FObjects->JobWorker().Shutdown();
}

TWizardWorld* World = nullptr;

void TWizardWorldEnvironment::SetUp()
{
    World = new TWizardWorld;
}

void TWizardWorldEnvironment::TearDown()
{
    delete World;
    World = nullptr;
}

TModalAnswers::TStep LoginStep(const QString& user, const QString& password, bool ok, TPrompted* shown,
                               const QString& screenshot)
{
    return [=](QWidget& window) {
        if (!screenshot.isEmpty())
            SaveScreenshot(&window, screenshot);
        auto editUname = window.findChild<QLineEdit*>(QStringLiteral("editUname"));
        auto editPass = window.findChild<QLineEdit*>(QStringLiteral("editPass"));
        auto description = window.findChild<QLabel*>(QStringLiteral("labDesc"));
        if (!editUname || !editPass) {
            ADD_FAILURE() << "expected the login prompt, got " << window.windowTitle().toStdString();
            window.close();
            return;
        }
        if (shown)
            *shown = {editUname->text(), editPass->text(), description ? description->text() : QString()};
        editUname->setText(user);
        editPass->setText(password);
        QTest::keyClick(editPass, ok ? Qt::Key_Return : Qt::Key_Escape);
    };
}

TModalAnswers::TStep BoxStep(int standardButton, TShownBox* shown, const QString& screenshot)
{
    return [=](QWidget& window) {
        if (!screenshot.isEmpty())
            SaveScreenshot(&window, screenshot);
        auto box = qobject_cast<QMessageBox*>(&window);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << window.windowTitle().toStdString();
            window.close();
            return;
        }
        if (shown)
            *shown = {box->windowTitle(), box->text()};
        QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
        if (!button) {
            ADD_FAILURE() << "the box has not that button: " << box->text().toStdString();
            box->reject();
            return;
        }
        button->click();
    };
}

TLongNamesInstallation::TLongNamesInstallation(int count)
{
    const QString cidFolder = FDir.filePath(QStringLiteral("Nivora/custom_aw/CID"));
    for (int i = 0; i < count; ++i) {
        const QString folder = cidFolder + QStringLiteral("/%1").arg(12400 + i);
        QDir().mkpath(folder);
        const QString ini =
            QStringLiteral("[CustomerInfo]\r\nCidExt=G\u00e4rtnerei Sonnenh\u00fcgel \u00d6kologischer Landbau und "
                           "\u00c4pfel Nr. %1\r\nPLZ=88662\r\nLoc=\u00dcberlingen\r\n")
                .arg(i + 1);
        WriteFileBytes(folder + QStringLiteral("/cinfo.ini"), ini.toLatin1());
    }
    FAppData = std::make_unique<TScopedEnv>("APPDATA", QFile::encodeName(FDir.path()));
}

TLongNamesInstallation::~TLongNamesInstallation() = default;

TModalAnswers::TStep SummaryStep(bool retry, TShownSummary* shown, const QString& savePath, const QString& screenshot)
{
    return [=](QWidget& window) {
        if (!screenshot.isEmpty()) {
            SaveScreenshot(&window, screenshot);
            SaveAccessibleTree(&window, screenshot);
        }
        auto close = window.findChild<QPushButton*>(QStringLiteral("btnClose"));
        auto again = window.findChild<QPushButton*>(QStringLiteral("btnRetry"));
        auto headline = window.findChild<QLabel*>(QStringLiteral("labHeadline"));
        if (!close || !again || !headline) {
            ADD_FAILURE() << "expected the summary, got " << window.windowTitle().toStdString();
            window.close();
            return;
        }
        if (shown) {
            shown->Headline = headline->text();
            shown->RetryOffered = again->isVisible();
            shown->Kinds.clear();
            auto notes = window.findChild<QPlainTextEdit*>(QStringLiteral("edNotes"));
            shown->Notes = notes && notes->isVisible()
                               ? notes->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               : QStringList();
            for (const QLabel* label : window.findChildren<QLabel*>())
                if (label->objectName().startsWith(QLatin1String("labKind_")))
                    shown->Kinds << label->objectName().mid(8) + QStringLiteral(": ") + label->text();
        }
        if (!savePath.isEmpty()) {
            // The file dialog comes up inside the button's click: answered from a timer.
            auto answer = new QTimer(&window);
            QObject::connect(answer, &QTimer::timeout, [answer, savePath] {
                auto dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                answer->stop();
                // Typed in, as a user would: the dialog's folder listing loads in the background.
                auto name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    ADD_FAILURE() << "the file dialog has no file name field";
                    dialog->reject();
                    return;
                }
                name->setText(savePath);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            answer->start(10);
            window.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        }
        (retry ? again : close)->click();
    };
}
