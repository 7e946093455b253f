#include "uMain.h"
#include "ui_uMain.h"
#include "uConfiguration.h"
#include <QKeySequence>
#include <QShortcut>

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent), ui(new Ui::TfrmMain)
{
    ui->setupUi(this);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    delete ui;
}

void TfrmMain::FormCreate()
{
    // The design caption "%s Migration" with the offline application's full name.
    setWindowTitle(windowTitle().replace(QStringLiteral("%s"), Configuration().GetString(QStringLiteral("appname"))));
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    auto escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TfrmMain::btnCancelClick);
}

void TfrmMain::btnCancelClick()
{
    close();
}
