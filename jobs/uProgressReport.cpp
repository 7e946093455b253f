#include "jobs/uProgressReport.h"
#include "jobs/uJobWorker.h"
#include "platform/widgets/uFormScale.h"
#include "ui_uProgressReport.h"
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMovie>
#include <QScreen>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// The design's layout constants, in design pixels (8-point Tahoma at 96 dpi).
constexpr int DesignFontSize = 8;
constexpr int LineSpacing = 10;
constexpr int Gap = 10;
constexpr int BarBelowTask = 24;
constexpr int CountBelowBar = 2;
constexpr int TaskAfterCaption = 5;

// Gives every line the same height, so that the dialog's height formula holds;
// the width stays the text's own, so a line too long for the list is still seen as such.
class TLinePitchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int Pitch = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(Pitch, size.height()));
        return size;
    }
};

TfrmProgressReport* TheProgressReport = nullptr;

} // namespace

TfrmProgressReport::TfrmProgressReport(TJobWorker& worker, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui(new Ui::TfrmProgressReport),
      FWorker(worker)
{
    ui->setupUi(this);
    FormCreate();
}

TfrmProgressReport::~TfrmProgressReport()
{
    FWorker.OnProgress = nullptr;
    FWorker.OnJobStart = nullptr;
    FWorker.OnJobEnd = nullptr;
    FWorker.OnAllDone = nullptr;
    delete ui;
}

void TfrmProgressReport::FormCreate()
{
    // A modeless helper window: the main window alone decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    ScaleFormToFont(this);
    ui->labCurrentTask->resize(ui->labCurrentTask->width(),
                               std::max(ui->labCurrentTask->height(), ui->labCurrentTask->fontMetrics().height()));

    // The list reads like labels on the form, not like an input field.
    QPalette listPalette = ui->ilMain->palette();
    listPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    ui->ilMain->setPalette(listPalette);
    ui->ilMain->setItemDelegate(new TLinePitchDelegate(ui->ilMain));
    ui->Bevel1->setStyleSheet(QStringLiteral("QFrame#Bevel1 { border-top: 2px groove palette(mid); }"));
    ui->labXFromY->hide();

    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmProgressReport::btnCancelClick);

    FWorker.OnProgress = [this](TJobWorker& w, const TTaskEventInfo& info) { ShowProgress(w, info); };
    FWorker.OnJobStart = [this](TJobWorker& w, TJob& job) { JobStarted(w, job); };
    FWorker.OnJobEnd = [this](TJobWorker& w, TJob& job) { JobEnded(w, job); };
    FWorker.OnAllDone = [this](TJobWorker& w) { AllDone(w); };
}

void TfrmProgressReport::RunJobs(const QString& caption, const QString& animation, TJobDone jobDone, TFinished finished)
{
    setWindowTitle(caption);
    ui->ilMain->clear();
    PlayAnimation(animation);
    FOnJobDone = std::move(jobDone);
    FOnFinished = std::move(finished);

    QList<TJobListItem> jobs;
    FWorker.ListJobs(jobs);
    for (const TJobListItem& job : jobs) {
        auto item = new QListWidgetItem(job.Name, ui->ilMain);
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(job.Job)));
    }
    LayOutForLines(int(jobs.size()));

    QWidget* active = QApplication::activeWindow();
    FCaller = active == this ? nullptr : active;
    CentreOn(FCaller);
    show();
    raise();
    // Without a window manager nobody else hands the keyboard over (Escape cancels).
    activateWindow();
    QCoreApplication::processEvents();
    FWorker.Run();
}

void TfrmProgressReport::LayOutForLines(int lines)
{
    // The design's formula, each constant scaled like the form itself.
    const TFormScale scale = FormScaleFor(this);
    const int spacing = scale.Y(LineSpacing);
    const int pitch = scale.Y(DesignFontSize) + spacing;
    static_cast<TLinePitchDelegate*>(ui->ilMain->itemDelegate())->Pitch = pitch;
    ui->ilMain->doItemsLayout();

    QRect list = ui->ilMain->geometry();
    list.setHeight(lines * pitch + spacing + spacing + scale.Y(Gap));
    ui->ilMain->setGeometry(list);
    ui->Label1->move(ui->Label1->x(), list.y() + list.height() + scale.Y(Gap));
    ui->labCurrentTask->move(ui->labCurrentTask->x(), ui->Label1->y());
    ui->pbMain->move(ui->pbMain->x(), ui->labCurrentTask->y() + scale.Y(BarBelowTask));
    ui->labXFromY->move(ui->labXFromY->x(), ui->pbMain->y() + scale.Y(CountBelowBar));

    const int bevelHeight = ui->Bevel1->height();
    const int clientHeight = ui->pbMain->y() + ui->pbMain->height() + scale.Y(Gap) + bevelHeight;
    setFixedSize(width(), clientHeight);
    ui->Bevel1->setGeometry(0, clientHeight - bevelHeight, width(), bevelHeight);
    ui->btnCancel->move(ui->btnCancel->x(), ui->Bevel1->y() + bevelHeight / 2 - ui->btnCancel->height() / 2);
}

void TfrmProgressReport::PlayAnimation(const QString& name)
{
    ui->animMain->setMovie(nullptr);
    delete FMovie;
    FMovie = nullptr;
    const QString path = QStringLiteral(":/") + name;
    if (name.isEmpty() || !QFile::exists(path))
        return;
    FMovie = new QMovie(path, QByteArray(), this);
    if (!FMovie->isValid()) {
        delete FMovie;
        FMovie = nullptr;
        return;
    }
    const int side = std::min(ui->animMain->width(), ui->animMain->height());
    FMovie->setScaledSize(QSize(side, side));
    // Loops for as long as the dialog lives, whatever the file's own loop count.
    connect(FMovie, &QMovie::finished, FMovie, &QMovie::start);
    ui->animMain->setMovie(FMovie);
    FMovie->start();
}

void TfrmProgressReport::CentreOn(const QWidget* over)
{
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TfrmProgressReport::showEvent(QShowEvent* event)
{
    FormShow();
    if (FMovie && FMovie->state() == QMovie::Paused)
        FMovie->setPaused(false);
    QWidget::showEvent(event);
}

void TfrmProgressReport::hideEvent(QHideEvent* event)
{
    if (FMovie && FMovie->state() == QMovie::Running)
        FMovie->setPaused(true);
    QWidget::hideEvent(event);
    // The keyboard goes back to the window the run came from, unless another
    // window has taken it meanwhile.
    const QWidget* active = QApplication::activeWindow();
    if ((!active || active == this) && FCaller && FCaller->isVisible())
        FCaller->activateWindow();
}

void TfrmProgressReport::FormShow()
{
    const TFormScale scale = FormScaleFor(this);
    ui->labCurrentTask->move(ui->Label1->x() + ui->Label1->width() + scale.X(TaskAfterCaption),
                             ui->labCurrentTask->y());
}

void TfrmProgressReport::keyPressEvent(QKeyEvent* event)
{
    // Escape answers the cancel button, as long as it can be pressed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (ui->btnCancel->isEnabled())
            ui->btnCancel->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

int TfrmProgressReport::LineOf(const TJob& job) const
{
    const quintptr wanted = reinterpret_cast<quintptr>(&job);
    for (int row = 0; row < ui->ilMain->count(); ++row) {
        if (ui->ilMain->item(row)->data(Qt::UserRole).value<quintptr>() == wanted)
            return row;
    }
    return -1;
}

void TfrmProgressReport::ObjectNotFound()
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QStringLiteral("object not found"),
                    QMessageBox::Ok, this);
    box.exec();
}

void TfrmProgressReport::SetCurrentTask(const QString& text)
{
    // A long task (a supplier's name) ends in an ellipsis rather than being cut;
    // the whole text stays readable as the tool tip and for screen readers.
    QLabel* label = ui->labCurrentTask;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(label->text() == text ? QString() : text);
    setAccessibleDescription(text);
}

void TfrmProgressReport::JobStarted(TJobWorker&, TJob& job)
{
    const int line = LineOf(job);
    if (line < 0) {
        ObjectNotFound();
        return;
    }
    const QFont normal = ui->ilMain->font();
    QFont bold = normal;
    bold.setBold(true);
    for (int row = 0; row < ui->ilMain->count(); ++row)
        ui->ilMain->item(row)->setFont(row == line ? bold : normal);
}

void TfrmProgressReport::ShowProgress(TJobWorker&, const TTaskEventInfo& info)
{
    ui->btnCancel->setEnabled(info.Cancelable);
    SetCurrentTask(info.Text);
    if (info.Position == -1 || info.Max <= 0) {
        ui->pbMain->hide();
        ui->labXFromY->hide();
    } else {
        ui->pbMain->show();
        ui->pbMain->setMaximum(info.Max);
        ui->pbMain->setValue(info.Position);
        ui->labXFromY->setVisible(info.Max > 100);
        ui->labXFromY->setText(QStringLiteral("%1/%2").arg(info.Position).arg(info.Max));
        ui->labXFromY->adjustSize();
    }
    QCoreApplication::processEvents();
}

void TfrmProgressReport::JobEnded(TJobWorker&, TJob& job)
{
    const int line = LineOf(job);
    if (line < 0)
        ObjectNotFound();
    else if (line == ui->ilMain->count() - 1)
        hide();
    if (FOnJobDone)
        FOnJobDone(*this, job);
}

void TfrmProgressReport::AllDone(TJobWorker&)
{
    if (FOnFinished) {
        FOnFinished(*this);
        QCoreApplication::processEvents();
    }
    if (isVisible())
        hide();
}

void TfrmProgressReport::btnCancelClick()
{
    // True: the running job cannot stop now; the dialog waits for the queue's end.
    if (FWorker.AbortAll())
        ui->btnCancel->setEnabled(false);
    else
        hide();
}

TfrmProgressReport& ProgressReport()
{
    if (!TheProgressReport)
        TheProgressReport = new TfrmProgressReport(JobWorker());
    return *TheProgressReport;
}

void FreeProgressReport()
{
    delete TheProgressReport;
    TheProgressReport = nullptr;
}
