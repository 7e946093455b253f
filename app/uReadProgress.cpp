#include "app/uReadProgress.h"
#include "platform/widgets/uAccessibleWindow.h"
#include "platform/widgets/uFormScale.h"
#include "platform/widgets/uWindowPlace.h"
#include "resources/uArtwork.h"
#include "scanner/uScannerManager.h"
#include "ui_uReadProgress.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMovie>

TReaderReader::TReaderReader(TScannerManager& manager, std::function<void()> onEnded)
    : FManager(manager), FOnEnded(std::move(onEnded))
{
}

TReaderReader::~TReaderReader()
{
    Wait();
}

void TReaderReader::Start()
{
    FThread = std::jthread([this] { Execute(); });
}

void TReaderReader::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

void TReaderReader::Execute()
{
    FFailed = false;
    try {
        FManager.ReadSerial();
    } catch (...) {
        // Every failure shows the same way; the manager keeps the serial it had.
        FFailed = true;
    }
    if (FOnEnded)
        FOnEnded();
}

TReadProgressForm::TReadProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TReadProgressForm>())
{
    ui->setupUi(this);
    // A frame with its title for a screen reader, not a nameless filler.
    SetAccessibleWindowRole(this, QAccessible::Window);
    // Centred on the main window, and never off the screen where that is wider.
    KeepCentredOnOwner(this);
    FormCreate();
}

TReadProgressForm::~TReadProgressForm()
{
    if (FSavedCursor)
        QApplication::restoreOverrideCursor();
}

void TReadProgressForm::FormCreate()
{
    // The desktop's font, with the text in bold.
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QFont bold = ui->labWhat->font();
    bold.setBold(true);
    ui->labWhat->setFont(bold);
    ScaleFormToFont(this);
    // Neither the read-out nor its end may end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void TReadProgressForm::Prepare(const QString& caption, const QString& text, const QString& animation)
{
    setWindowTitle(caption);
    ui->labWhat->setText(text);
    setAccessibleDescription(text);
    FitFormToLayout(this);
    // Drawn at the screen's pixels, from the larger twin where there is one.
    const QSize picture = ui->animIcon->minimumSize();
    FAnimation = std::make_unique<QMovie>(ArtworkAnimation(animation, picture.width(), devicePixelRatioF()));
    if (FAnimation->isValid()) {
        FAnimation->setScaledSize(picture * devicePixelRatioF());
        ui->animIcon->setMovie(FAnimation.get());
        FAnimation->start();
    }
}

void TReadProgressForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TReadProgressForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TReadProgressForm::FormShow()
{
    if (!FSavedCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FSavedCursor = true;
    }
}

bool TReadProgressForm::FormCloseQuery()
{
    if (FSavedCursor) {
        QApplication::restoreOverrideCursor();
        FSavedCursor = false;
    }
    if (FAnimation)
        FAnimation->stop();
    return true;
}
