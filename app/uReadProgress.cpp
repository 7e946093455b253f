#include "uReadProgress.h"
#include "ui_uReadProgress.h"

TReadProgressForm::TReadProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::TReadProgressForm)
{
    ui->setupUi(this);
    setFixedSize(size());
    QFont bold = ui->labWhat->font();
    bold.setBold(true);
    ui->labWhat->setFont(bold);
}

TReadProgressForm::~TReadProgressForm()
{
    delete ui;
}
