#include "app/uRunSummary.h"
#include "app/uMessageBox.h"
#include "platform/uDataSizeText.h"
#include "platform/uException.h"
#include "platform/widgets/uAccessibleWindow.h"
#include "platform/widgets/uFormScale.h"
#include "ui_uRunSummary.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace {

// The report's count names as the user reads them.
QString CountName(const QString& key)
{
    struct TName {
        const char* Key;
        const char* Text;
    };
    static const TName names[] = {
        {"vendors", QT_TRANSLATE_NOOP("TfrmRunSummary", "Lieferanten")},
        {"products", QT_TRANSLATE_NOOP("TfrmRunSummary", "Artikel")},
        {"templates", QT_TRANSLATE_NOOP("TfrmRunSummary", "Vorlagen")},
        {"articles", QT_TRANSLATE_NOOP("TfrmRunSummary", "Artikel")},
        {"storageLocations", QT_TRANSLATE_NOOP("TfrmRunSummary", "Lagerorte")},
        {"inventories", QT_TRANSLATE_NOOP("TfrmRunSummary", "Inventare")},
        {"articleLines", QT_TRANSLATE_NOOP("TfrmRunSummary", "Artikelzeilen")},
        {"orders", QT_TRANSLATE_NOOP("TfrmRunSummary", "Auftr\u00e4ge")},
    };
    for (const TName& name : names)
        if (key == QLatin1String(name.Key))
            return QCoreApplication::translate("TfrmRunSummary", name.Text);
    return key;
}

QString SentDetails(const QJsonObject& job)
{
    const QLocale locale;
    QStringList parts;
    const qsizetype customers = job.value(QStringLiteral("customers")).toArray().size();
    if (customers == 1)
        parts << QCoreApplication::translate("TfrmRunSummary", "1 Kunde");
    else if (customers > 1)
        parts << QCoreApplication::translate("TfrmRunSummary", "%1 Kunden").arg(locale.toString(customers));
    const QJsonObject counts = job.value(QStringLiteral("counts")).toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts << QStringLiteral("%1 %2").arg(locale.toString(it.value().toInteger()), CountName(it.key()));
    parts << DataSizeText(job.value(QStringLiteral("bytesSent")).toInteger());
    return parts.join(QStringLiteral(", "));
}

QString StateText(TKindOutcome::TState state)
{
    switch (state) {
    case TKindOutcome::TState::Sent:
        return QCoreApplication::translate("TfrmRunSummary", "\u00fc"
                                                             "bertragen");
    case TKindOutcome::TState::Failed:
        return QCoreApplication::translate("TfrmRunSummary", "fehlgeschlagen");
    case TKindOutcome::TState::NotSent:
        break;
    }
    return QCoreApplication::translate("TfrmRunSummary", "nicht \u00fc"
                                                         "bertragen");
}

} // namespace

QList<TKindOutcome> KindOutcomes(const QJsonObject& report, const QList<TQueuedKind>& kinds)
{
    QList<TKindOutcome> outcomes;
    const QJsonArray jobs = report.value(QStringLiteral("jobs")).toArray();
    for (const TQueuedKind& kind : kinds) {
        TKindOutcome outcome{kind.ModuleKey, kind.Name, TKindOutcome::TState::NotSent, QString()};
        for (const QJsonValue& value : jobs) {
            const QJsonObject job = value.toObject();
            if (job.value(QStringLiteral("moduleKey")).toString() != kind.ModuleKey)
                continue;
            if (job.value(QStringLiteral("resultCode")).toInt() != 0) {
                outcome.State = TKindOutcome::TState::Failed;
                outcome.Details = job.value(QStringLiteral("message")).toString();
            } else if (job.value(QStringLiteral("bytesSent")).toInteger() > 0) {
                outcome.State = TKindOutcome::TState::Sent;
                outcome.Details = SentDetails(job);
            }
        }
        outcomes << outcome;
    }
    return outcomes;
}

QStringList ReportWarnings(const QJsonObject& report)
{
    QStringList warnings;
    for (const QJsonValue& job : report.value(QStringLiteral("jobs")).toArray())
        for (const QJsonValue& warning : job.toObject().value(QStringLiteral("warnings")).toArray())
            warnings << warning.toString();
    return warnings;
}

TfrmRunSummary::TfrmRunSummary(TRun run, const QByteArray& reportJson, const QList<TQueuedKind>& kinds,
                               TSaveReport save, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TfrmRunSummary>()), FSave(std::move(save))
{
    ui->setupUi(this);
    SetAccessibleWindowRole(this, QAccessible::Dialog);
    ScaleFormToFont(this);
    const QJsonObject report = QJsonDocument::fromJson(reportJson).object();
    // What stopped the run, in the words of the job that failed.
    const QString message = report.value(QStringLiteral("message")).toString();
    ui->labMessage->setText(message);
    ui->labMessage->setVisible(!message.isEmpty() && run == TRun::Failed);
    switch (run) {
    case TRun::Completed:
        ui->labHeadline->setText(QCoreApplication::translate("TfrmRunSummary", "Die Migration ist abgeschlossen."));
        break;
    case TRun::Failed:
        ui->labHeadline->setText(QCoreApplication::translate("TfrmRunSummary", "Die Migration ist fehlgeschlagen."));
        break;
    case TRun::Cancelled:
        ui->labHeadline->setText(QCoreApplication::translate("TfrmRunSummary", "Die Migration wurde abgebrochen."));
        break;
    }
    FOutcomes = KindOutcomes(report, kinds);
    FNotes = ReportWarnings(report);
    FillKinds();
    FillNotes();
    ui->btnRetry->setVisible(run != TRun::Completed && !KindsNotSent().isEmpty());
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmRunSummary::SaveReport);
    connect(ui->btnRetry, &QPushButton::clicked, this, [this] {
        FEnd = TEnd::Retry;
        accept();
    });
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    ui->btnClose->setFocus();
    setMinimumWidth(FormScaleFor(this).X(420));
    adjustSize();
    // The end of the run, for screen readers too.
    setAccessibleDescription(ui->labHeadline->text());
    AnnounceToScreenReaders(ui->labHeadline, ui->labHeadline->text());
}

TfrmRunSummary::~TfrmRunSummary() = default;

void TfrmRunSummary::FillKinds()
{
    int row = 0;
    for (const TKindOutcome& outcome : FOutcomes) {
        auto name = new QLabel(outcome.Name, this);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        QString text = StateText(outcome.State);
        if (!outcome.Details.isEmpty())
            text += QStringLiteral(": ") + outcome.Details;
        auto state = new QLabel(text, this);
        state->setObjectName(QStringLiteral("labKind_") + outcome.ModuleKey);
        state->setWordWrap(true);
        state->setTextFormat(Qt::PlainText);
        state->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Read as one: the kind and what became of it.
        state->setAccessibleName(outcome.Name + QStringLiteral(": ") + text);
        ui->layKinds->addWidget(name, row, 0, Qt::AlignTop);
        ui->layKinds->addWidget(state, row, 1);
        ++row;
    }
    ui->layKinds->setColumnStretch(1, 1);
}

void TfrmRunSummary::FillNotes()
{
    if (FNotes.isEmpty())
        return;
    ui->edNotes->setPlainText(FNotes.join(QLatin1Char('\n')));
    // Some lines show (a warning names a whole path, so it wraps); more scroll, and a taller window shows more.
    const QFontMetrics metrics(ui->edNotes->font());
    ui->edNotes->setMinimumHeight(6 * metrics.lineSpacing() + 2 * ui->edNotes->frameWidth() +
                                  int(ui->edNotes->document()->documentMargin() * 2));
    ui->layMain->setStretchFactor(ui->edNotes, 1);
    ui->labNotes->show();
    ui->edNotes->show();
}

QString TfrmRunSummary::Headline() const
{
    return ui->labHeadline->text();
}

QStringList TfrmRunSummary::KindsNotSent() const
{
    QStringList keys;
    for (const TKindOutcome& outcome : FOutcomes)
        if (outcome.State != TKindOutcome::TState::Sent)
            keys << outcome.ModuleKey;
    return keys;
}

void TfrmRunSummary::SaveReport()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QCoreApplication::translate("TfrmRunSummary", "Bericht speichern"),
                                     QDir::home().filePath(QStringLiteral("migration-bericht.json")),
                                     QCoreApplication::translate("TfrmRunSummary", "JSON-Dateien (*.json)"));
    if (path.isEmpty() || !FSave)
        return;
    try {
        FSave(path);
    } catch (const std::exception& e) {
        ShowMessageBox(this, windowTitle(), ExceptionMessage(e), QMessageBox::Warning);
    }
}
