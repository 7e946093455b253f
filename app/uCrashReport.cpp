#include "app/uCrashReport.h"
#include "app/uTestHooks.h"
#include "app/uVersion.h"
#include "platform/uException.h"
#include "ui_uCrashReport.h"
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

QString TCrashInfo::ReportText() const
{
    return QStringLiteral("Typ: %1\nMeldung: %2\nVersion: %3\nZeit: %4\n").arg(ClassName, Message, Version, Time);
}

TCrashInfo CrashInfoFor(const std::exception* e)
{
    TCrashInfo info;
    info.ClassName = e ? ExceptionClassName(*e) : QStringLiteral("(unbekannt)");
    info.Message = e ? ExceptionMessage(*e) : QString();
    info.Version = ProgramVersion();
    info.Time = QDateTime::currentDateTime().toString(Qt::ISODate);
    return info;
}

TfrmCrashReport::TfrmCrashReport(const TCrashInfo& info, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmCrashReport>()), FInfo(info)
{
    ui->setupUi(this);
    ui->memReport->setPlainText(FInfo.ReportText());
    connect(ui->btnCopy, &QPushButton::clicked, this, &TfrmCrashReport::CopyReport);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmCrashReport::SaveReport);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmCrashReport::~TfrmCrashReport() = default;

void TfrmCrashReport::CopyReport()
{
    QGuiApplication::clipboard()->setText(FInfo.ReportText());
}

void TfrmCrashReport::SaveReport()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QCoreApplication::translate("TfrmCrashReport", "Fehlerbericht speichern"),
                                     QStringLiteral("fehlerbericht.txt"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(FInfo.ReportText().toUtf8()) < 0)
        QMessageBox::warning(
            this, windowTitle(),
            QCoreApplication::translate("TfrmCrashReport", "Der Bericht konnte nicht gespeichert werden:\n%1")
                .arg(file.errorString()));
}

void ShowCrashReport(const std::exception* e)
{
    const TCrashInfo info = CrashInfoFor(e);
    TfrmCrashReport dialog(info);
    WatchForTest(&dialog, QStringLiteral("crash-report"), info.ReportText());
    dialog.exec();
}
