#include "uWizardTestSupport.h"
#include "uConfiguration.h"
#include "uDataJobKinds.h"
#include "uSampleInstallation.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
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
    RegisterDataJobKinds();
    Configuration();
}

TWizardWorld::~TWizardWorld() = default;

QWidget* WaitForModal(int timeoutMs)
{
    QWidget* modal = nullptr;
    WaitUntil([&] {
        modal = QApplication::activeModalWidget();
        return modal && modal->isVisible();
    }, timeoutMs);
    return modal;
}

TShownBox BoxShown(QWidget* modal)
{
    TShownBox shown;
    if (auto box = qobject_cast<QMessageBox*>(modal)) {
        shown.Caption = box->windowTitle();
        shown.Text = box->text();
    }
    return shown;
}

TShownBox AnswerBox(int standardButton)
{
    QWidget* modal = WaitForModal();
    auto box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
        ADD_FAILURE() << "no message box shown";
        return {};
    }
    const TShownBox shown = BoxShown(box);
    QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
    if (!button) {
        ADD_FAILURE() << "the box has not that button: " << shown.Text.toStdString();
        box->reject();
    } else {
        button->click();
    }
    return shown;
}
