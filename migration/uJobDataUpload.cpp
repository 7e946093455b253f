#include "migration/uJobDataUpload.h"
#include "config/uConfiguration.h"
#include <QCoreApplication>
#include <cstring>

TJobDataUpload::TJobDataUpload(const QString& className, const QString& displayName, const TRunContext& context)
    : TJobInternetData(className, context)
{
    SetResultCode(ResultOk);
    SetErrorMessage(QString());
    SetName(displayName);
}

TJobDataUpload::~TJobDataUpload() = default;

void TJobDataUpload::AddCustomer(const QString& cid)
{
    FCustomers.append(cid);
}

void TJobDataUpload::RemoveCustomer(const QString& cid)
{
    for (qsizetype i = 0; i < FCustomers.size(); ++i) {
        if (FCustomers[i].compare(cid, Qt::CaseInsensitive) == 0) {
            FCustomers.removeAt(i);
            return;
        }
    }
}

void TJobDataUpload::ReceiveAnswer(const char* buffer, qint32 count, bool last)
{
    if (count > 0)
        FAnswer.Append(buffer, count);
    if (last)
        SetResultCode(EvaluateAnswer(FAnswer));
}

void TJobDataUpload::ReportTask(const QString& text)
{
    DoTaskEvent(TaskEventProgress, text, 0, -1);
}

void TJobDataUpload::ReportCustomerTask(const QString& text, const QString& cid)
{
    // Customers come in order, and a job may go over them more than once.
    qsizetype place = FCustomers.indexOf(cid, FLastCustomerReported + 1);
    if (place < 0)
        place = FCustomers.indexOf(cid);
    FLastCustomerReported = place;
    TTaskEventInfo info{.Kind = TaskEventProgress, .Text = text, .Position = 0, .Max = -1};
    if (place >= 0) {
        info.Customer = cid;
        info.CustomerPlace = qint32(place + 1);
        info.CustomerCount = qint32(FCustomers.size());
    }
    DoTaskEvent(info);
}

void TJobDataUpload::ReportWarning(const QString& text)
{
    DoTaskEvent(TaskEventWarning, text, 0, -1);
}

QString TJobDataUpload::LeftOutFileWarning(const QString& path, TFileRead read, int error)
{
    if (read == TFileRead::NotRegular || read == TFileRead::TooLarge)
        return QCoreApplication::translate("TJobDataUpload", "Die Datei %1 wurde ausgelassen, weil sie keine gew\u00f6"
                                                             "hnliche Datei ist.")
            .arg(path);
    return QCoreApplication::translate("TJobDataUpload",
                                       "Die Datei %1 wurde ausgelassen, weil sie nicht gelesen werden kann: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

void TJobDataUpload::WriteLine(TWinInetTransfer& transfer, const QString& line)
{
    transfer.WriteText(line + QStringLiteral("\r\n"));
}

QString TJobDataUpload::ModName() const
{
    return Configuration().ModName();
}
