#include "jobs/uJob.h"

TJob::TJob(const QString& className) : FClassName(className), FName(className) {}

TJob::~TJob() = default;

void TJob::AddCustomer(const QString&) {}

void TJob::RemoveCustomer(const QString&) {}

void TJob::Run()
{
    DoTaskEvent(TaskEventStep, QString(), -1, -1);
    Execute();
}

TCancelAnswer TJob::Cancel()
{
    FCancelled.store(true);
    return FCancelable.load() ? TCancelAnswer::WillStop : TCancelAnswer::NotCancelable;
}

void TJob::DoTaskEvent(quint8 kind, const QString& text, qint32 position, qint32 max)
{
    if (!OnTaskEvent)
        return;
    FEventInfo.reset();
    FEventInfo = std::make_unique<TTaskEventInfo>(TTaskEventInfo{kind, text, position, max, FCancelable.load()});
    OnTaskEvent(*this, *FEventInfo);
}
