#include "app/uAbout.h"
#include "app/uVersion.h"
#include "config/uConfiguration.h"
#include "documents/uToolsFormat.h"
#include "platform/widgets/uFormScale.h"
#include "platform/widgets/uWindowPlace.h"
#include "resources/uArtwork.h"
#include "ui_uAbout.h"
#include <QKeyEvent>

TfrmAbout::TfrmAbout(const TConfiguration& configuration, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TfrmAbout>())
{
    ui->setupUi(this);
    KeepCentredOnOwner(this);
    FormCreate(configuration);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormCreate(const TConfiguration& config)
{
    const QString appName = config.GetString(QStringLiteral("appname"));
    const QString appNameOnline = config.GetString(QStringLiteral("appnameonline"));

    setWindowTitle(FormatPlain(windowTitle().toUtf8().constData(), {config.GetString(QStringLiteral("shortappname"))}));
    ui->labVersion->setText(ProgramVersion());
    ui->labUrl->setText(config.Url());
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName().endsWith(QLatin1String("Title"))) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
    }
    QFont small = ui->labCopy->font();
    small.setPointSize(6);
    ui->labCopy->setFont(small);
    ui->labDialogTitle->setText(FormatPlain(ui->labDialogTitle->text().toUtf8().constData(), {appName, appNameOnline}));
    ui->labCopy->setText(FormatPlain(ui->labCopy->text().toUtf8().constData(), {appName, appNameOnline}));

    // A long server address widens the dialog rather than being cut: its layout asks for the room.
    ScaleFormToFont(this);
    ui->Image1->setPixmap(ApplicationIcon().pixmap(ui->Image1->minimumSize(), devicePixelRatioF()));
}

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    // Escape answers like the button: the dialog closes with OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->btnClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAboutDialog(const TConfiguration& configuration, QWidget* owner)
{
    TfrmAbout dialog(configuration, owner);
    dialog.exec();
}
