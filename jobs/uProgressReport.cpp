#include "jobs/uProgressReport.h"
#include "jobs/uJobWorker.h"
#include "platform/uDataSizeText.h"
#include "platform/widgets/uAccessibleWindow.h"
#include "platform/widgets/uFormScale.h"
#include "platform/widgets/uWindowPlace.h"
#include "resources/uArtwork.h"
#include "ui_uProgressReport.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// Screen readers and the eye both read a few changes a second at most.
constexpr int ShowIntervalMs = 500;
// The bytes sent change with nearly every update: told once a second.
constexpr int BytesIntervalMs = 1000;
// The time left is told only once the run has gone this long.
constexpr qint64 TimeLeftAfterMs = 3000;
const int StateRole = Qt::UserRole + 1;
const int NameRole = Qt::UserRole + 2;

QString StateText(TfrmProgressReport::TStepState state)
{
    using S = TfrmProgressReport::TStepState;
    switch (state) {
    case S::Running:
        return QCoreApplication::translate("TfrmProgressReport", "l\u00e4uft");
    case S::Done:
        return QCoreApplication::translate("TfrmProgressReport", "erledigt");
    case S::Failed:
        return QCoreApplication::translate("TfrmProgressReport", "fehlgeschlagen");
    case S::Skipped:
        return QCoreApplication::translate("TfrmProgressReport", "nicht ausgef\u00fchrt");
    case S::Waiting:
        break;
    }
    return QCoreApplication::translate("TfrmProgressReport", "wartet");
}

// A step's mark, drawn at the screen's pixel density: nothing while it waits,
// an arrow while it runs, a tick when done, a cross when failed, a dash when skipped.
QIcon StepIcon(TfrmProgressReport::TStepState state, int side, qreal ratio, const QPalette& palette)
{
    using S = TfrmProgressReport::TStepState;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QPen pen(palette.color(QPalette::WindowText), std::max(1.5, s / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath path;
    switch (state) {
    case S::Waiting:
        return QIcon(pixmap);
    case S::Running:
        path.moveTo(s * 0.3, s * 0.2);
        path.lineTo(s * 0.75, s * 0.5);
        path.lineTo(s * 0.3, s * 0.8);
        path.closeSubpath();
        painter.fillPath(path, palette.color(QPalette::Highlight));
        return QIcon(pixmap);
    case S::Done:
        pen.setColor(QColor(0x1e, 0x7d, 0x32));
        path.moveTo(s * 0.2, s * 0.52);
        path.lineTo(s * 0.42, s * 0.75);
        path.lineTo(s * 0.82, s * 0.25);
        break;
    case S::Failed:
        pen.setColor(QColor(0xc6, 0x28, 0x28));
        path.moveTo(s * 0.25, s * 0.25);
        path.lineTo(s * 0.75, s * 0.75);
        path.moveTo(s * 0.75, s * 0.25);
        path.lineTo(s * 0.25, s * 0.75);
        break;
    case S::Skipped:
        pen.setColor(palette.color(QPalette::Disabled, QPalette::WindowText));
        path.moveTo(s * 0.25, s * 0.5);
        path.lineTo(s * 0.75, s * 0.5);
        break;
    }
    painter.setPen(pen);
    painter.drawPath(path);
    return QIcon(pixmap);
}

QString TimeLeftText(qint64 seconds)
{
    if (seconds < 60)
        return QCoreApplication::translate("TfrmProgressReport", "noch etwa %1 s")
            .arg(std::max<qint64>(5, (seconds + 4) / 5 * 5));
    return QCoreApplication::translate("TfrmProgressReport", "noch etwa %1 min").arg((seconds + 59) / 60);
}

} // namespace

TfrmProgressReport::TfrmProgressReport(TJobWorker& worker, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmProgressReport>()),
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
}

void TfrmProgressReport::FormCreate()
{
    // A modeless helper window: the main window alone decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetAccessibleWindowRole(this, QAccessible::Dialog);
    ScaleFormToFont(this);

    // The list reads like labels on the form, not like an input field.
    QPalette listPalette = ui->ilMain->palette();
    listPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    ui->ilMain->setPalette(listPalette);
    const int side = ui->ilMain->fontMetrics().height();
    ui->ilMain->setIconSize(QSize(side, side));
    ui->labXFromY->hide();
    ui->labCurrentTask->setTextFormat(Qt::PlainText);
    ui->labCustomer->setTextFormat(Qt::PlainText);
    // Lines that come and go keep their room: the dialog does not jump while it runs.
    for (QLabel* line : {ui->labCustomer, ui->labOverall, ui->labBytes})
        line->setMinimumHeight(line->fontMetrics().height());
    // Without a run there are no steps to list.
    LayOutForLines();

    FShowTimer.setSingleShot(true);
    connect(&FShowTimer, &QTimer::timeout, this, &TfrmProgressReport::ShowPending);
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
    FCancelling = false;
    FLinesEnded = 0;
    FRunningLine = -1;
    FCustomerText.clear();
    FPending.reset();
    FShowTimer.stop();
    FLastShown.invalidate();
    FRunTime.start();
    ui->btnCancel->setEnabled(true);
    ui->labCurrentTask->clear();
    ui->labCustomer->clear();
    ui->pbMain->setRange(0, 0);
    ui->pbOverall->setValue(0);
    ui->labOverall->clear();
    ui->labBytes->clear();
    FBytesShown.invalidate();
    ui->labCancelling->hide();

    QList<TJobListItem> jobs;
    FWorker.ListJobs(jobs);
    for (const TJobListItem& job : jobs) {
        auto item = new QListWidgetItem(job.Name, ui->ilMain);
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(job.Job)));
        item->setData(NameRole, job.Name);
        SetStepState(ui->ilMain->count() - 1, TStepState::Waiting);
    }
    FRunProgress = TRunProgress(ui->ilMain->count());
    LayOutForLines();
    ShowOverall();

    QWidget* active = FOwner ? FOwner->window() : QApplication::activeWindow();
    FCaller = active == this ? nullptr : active;
    // Above the window the run came from, also when a message box of that window comes up.
    if (FCaller) {
        winId();
        if (QWindow* handle = windowHandle())
            handle->setTransientParent(FCaller->window()->windowHandle());
    }
    CentreOn(FCaller);
    show();
    raise();
    // Without a window manager nobody else hands the keyboard over (Escape cancels).
    activateWindow();
    ui->ilMain->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    FWorker.Run();
}

void TfrmProgressReport::LayOutForLines()
{
    // The list is as tall as its lines, bold ones included; the layout does the rest.
    QListWidget* list = ui->ilMain;
    QFont bold = list->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int pitch = std::max(list->count() > 0 ? list->sizeHintForRow(0) : 0,
                               std::max(metrics.height(), list->iconSize().height()) + 4);
    int widest = 0;
    for (int row = 0; row < list->count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(row)->text()));
    const int lineWidth = widest + list->iconSize().width() + 16;
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setSizeHint(QSize(lineWidth, pitch));
    list->doItemsLayout();
    list->setFixedHeight(std::max(1, list->count()) * pitch + 2 * list->frameWidth());
    list->setVisible(list->count() > 0);
    list->setMinimumWidth(std::max(FormScaleFor(this).X(265), lineWidth));
    layout()->activate();
    adjustSize();
}

void TfrmProgressReport::PlayAnimation(const QString& name)
{
    ui->animMain->setMovie(nullptr);
    FMovie.reset();
    const int side = std::min(ui->animMain->width(), ui->animMain->height());
    // Drawn at the screen's pixels from the larger twin where there is one (its frames carry
    // the pixel ratio its "@2x" name gives them).
    const QString path = name.isEmpty() ? QString() : ArtworkAnimation(name, side, devicePixelRatioF());
    if (path.isEmpty())
        return;
    auto movie = std::make_unique<QMovie>(path);
    if (!movie->isValid())
        return;
    movie->setScaledSize(QSize(side, side) * devicePixelRatioF());
    // Loops for as long as the dialog lives, whatever the file's own loop count.
    connect(movie.get(), &QMovie::finished, movie.get(), &QMovie::start);
    FMovie = std::move(movie);
    ui->animMain->setMovie(FMovie.get());
    FMovie->start();
}

void TfrmProgressReport::CentreOn(const QWidget* over)
{
    // Never off the screen, wherever the owner stands.
    CentreOnOwner(this, over);
}

void TfrmProgressReport::showEvent(QShowEvent* event)
{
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
    // window has taken it meanwhile, or the user has turned to another program.
    const QWidget* active = QApplication::activeWindow();
    if (FHadKeyboard && (!active || active == this) && FCaller && FCaller->isVisible())
        FCaller->activateWindow();
}

void TfrmProgressReport::changeEvent(QEvent* event)
{
    // Losing the keyboard by being hidden is not the user turning away.
    if (event->type() == QEvent::ActivationChange && !FHiding)
        FHadKeyboard = isActiveWindow();
    QWidget::changeEvent(event);
}

void TfrmProgressReport::setVisible(bool visible)
{
    FHiding = !visible && isVisible();
    QWidget::setVisible(visible);
    FHiding = false;
}

void TfrmProgressReport::closeEvent(QCloseEvent* event)
{
    // The close box is the cancel button: no run goes on unseen.
    if (FWorker.Running()) {
        event->ignore();
        Cancel();
        return;
    }
    QWidget::closeEvent(event);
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
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width());
    if (label->text() != shown)
        label->setText(shown);
    const QString tip = shown == text ? QString() : text;
    if (label->toolTip() != tip)
        label->setToolTip(tip);
    if (accessibleDescription() != text)
        setAccessibleDescription(text);
}

TfrmProgressReport::TStepState TfrmProgressReport::StepState(int line) const
{
    const QListWidgetItem* item = ui->ilMain->item(line);
    return item ? TStepState(item->data(StateRole).toInt()) : TStepState::Waiting;
}

void TfrmProgressReport::SetStepState(int line, TStepState state)
{
    QListWidgetItem* item = ui->ilMain->item(line);
    if (!item)
        return;
    const bool changed = !item->data(StateRole).isValid() || StepState(line) != state;
    if (!changed)
        return;
    item->setData(StateRole, int(state));
    QFont font = ui->ilMain->font();
    font.setBold(state == TStepState::Running);
    item->setFont(font);
    item->setIcon(StepIcon(state, ui->ilMain->iconSize().height(), devicePixelRatioF(), palette()));
    item->setData(Qt::AccessibleTextRole, item->data(NameRole).toString() + QStringLiteral(": ") + StateText(state));
}

void TfrmProgressReport::JobStarted(TJobWorker&, TJob& job)
{
    const int line = LineOf(job);
    if (line < 0) {
        ObjectNotFound();
        return;
    }
    // The design's one bold line: the running one.
    for (int row = 0; row < ui->ilMain->count(); ++row)
        if (row != line && StepState(row) == TStepState::Running)
            SetStepState(row, TStepState::Waiting);
    SetStepState(line, TStepState::Running);
    FRunningLine = line;
    FCustomerText.clear();
    // The new job's first word is shown at once.
    FLastShown.invalidate();
}

void TfrmProgressReport::ShowProgress(TJobWorker&, const TTaskEventInfo& info)
{
    ui->btnCancel->setEnabled(info.Cancelable && !FCancelling);
    if (info.Kind == TaskEventWarning && FOnWarning)
        FOnWarning(info.Text);
    // Counted at once, shown with the rest: an event the next one replaces still counts.
    if (info.BytesTotal > 0)
        FRunProgress.StepBytes(FRunningLine, info.BytesSent, info.BytesTotal);
    else if (info.Position >= 0 && info.Max > 0)
        FRunProgress.StepAt(FRunningLine, double(info.Position) / double(info.Max));
    if (!info.Customer.isEmpty())
        FCustomerText = QCoreApplication::translate("TfrmProgressReport", "Kunde %1 von %2: %3")
                            .arg(info.CustomerPlace)
                            .arg(info.CustomerCount)
                            .arg(info.Customer);
    // The first word of a job shows at once, then the newest a few times a
    // second: item messages, the bar's steps and repeated waits come by the
    // hundred, and each change reaches a screen reader.
    // A job's opening event says nothing yet: the word after it still shows at once.
    const bool opening = info.Kind == TaskEventStep && info.Text.isEmpty();
    FPending = info;
    if (opening) {
        ShowPending();
        FLastShown.invalidate();
    } else if (!FLastShown.isValid() || FLastShown.elapsed() >= ShowIntervalMs) {
        ShowPending();
        QCoreApplication::processEvents();
    } else if (!FShowTimer.isActive()) {
        FShowTimer.start(int(ShowIntervalMs - FLastShown.elapsed()));
    }
}

void TfrmProgressReport::ShowPending()
{
    FShowTimer.stop();
    FLastShown.start();
    if (FPending) {
        const TTaskEventInfo info = *FPending;
        FPending.reset();
        SetCurrentTask(info.Text);
        QProgressBar* bar = ui->pbMain;
        if (info.Position == -1 || info.Max <= 0) {
            // Reading or waiting, with no position to tell: a busy bar.
            if (bar->maximum() != 0)
                bar->setRange(0, 0);
            ui->labXFromY->hide();
        } else {
            if (bar->maximum() != info.Max)
                bar->setRange(0, info.Max);
            bar->setValue(std::clamp(info.Position, 0, info.Max));
            const QString count = QStringLiteral("%1/%2").arg(info.Position).arg(info.Max);
            if (ui->labXFromY->text() != count)
                ui->labXFromY->setText(count);
            ui->labXFromY->setVisible(info.Max > 100);
        }
    }
    ShowCustomer();
    ShowOverall();
}

void TfrmProgressReport::ShowCustomer()
{
    if (ui->labCustomer->text() != FCustomerText)
        ui->labCustomer->setText(FCustomerText);
}

void TfrmProgressReport::ShowOverall()
{
    const int lines = std::max(1, ui->ilMain->count());
    const double done = FRunProgress.Fraction();
    const int value = int(std::lround(done * ui->pbOverall->maximum()));
    if (ui->pbOverall->value() != value)
        ui->pbOverall->setValue(value);
    QString text = QCoreApplication::translate("TfrmProgressReport", "Schritt %1 von %2")
                       .arg(std::min(FLinesEnded + 1, lines))
                       .arg(lines);
    const qint64 elapsed = FRunTime.isValid() ? FRunTime.elapsed() : 0;
    if (elapsed >= TimeLeftAfterMs && done < 1.0)
        if (const std::optional<qint64> left = FRunProgress.SecondsLeft(elapsed))
            text += QStringLiteral(", ") + TimeLeftText(*left);
    if (ui->labOverall->text() != text)
        ui->labOverall->setText(text);
    const qint64 sent = FRunProgress.BytesSent();
    if (FBytesShown.isValid() && FBytesShown.elapsed() < BytesIntervalMs && done < 1.0)
        return;
    const QString bytes = sent <= 0 ? QString()
                                    : QCoreApplication::translate("TfrmProgressReport", "%1 \u00fc"
                                                                                        "bertragen")
                                          .arg(DataSizeText(sent));
    if (ui->labBytes->text() != bytes) {
        ui->labBytes->setText(bytes);
        FBytesShown.start();
    }
}

void TfrmProgressReport::JobEnded(TJobWorker&, TJob& job)
{
    const int line = LineOf(job);
    if (line < 0) {
        ObjectNotFound();
    } else {
        SetStepState(line, job.ErrorMessage().isEmpty() ? TStepState::Done : TStepState::Failed);
        ++FLinesEnded;
        FRunProgress.StepEnded(line);
        ShowCustomer();
        ShowOverall();
        // While cancelling, the dialog stays until the queue has ended.
        if (line == ui->ilMain->count() - 1 && !FCancelling)
            hide();
    }
    if (FOnJobDone)
        FOnJobDone(*this, job);
}

void TfrmProgressReport::AllDone(TJobWorker&)
{
    FShowTimer.stop();
    FPending.reset();
    for (int row = 0; row < ui->ilMain->count(); ++row)
        if (StepState(row) == TStepState::Waiting || StepState(row) == TStepState::Running)
            SetStepState(row, TStepState::Skipped);
    if (FOnFinished) {
        FOnFinished(*this);
        QCoreApplication::processEvents();
    }
    FCancelling = false;
    if (isVisible())
        hide();
}

void TfrmProgressReport::Cancel()
{
    if (!FWorker.Running() || FCancelling)
        return;
    FCancelling = true;
    FWorker.CancelRun();
    ui->btnCancel->setEnabled(false);
    ui->labCancelling->show();
    AnnounceToScreenReaders(ui->labCancelling, ui->labCancelling->text());
}

void TfrmProgressReport::MarkStep(const TJob& job, TStepState state)
{
    SetStepState(LineOf(job), state);
}

void TfrmProgressReport::btnCancelClick()
{
    Cancel();
}
