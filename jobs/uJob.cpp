#include "jobs/uJob.h"

TJob::TJob(const QString& className) : FClassName(className), FName(className) {}

TJob::~TJob() = default;

void TJob::AddCustomer(const QString&) {}

void TJob::RemoveCustomer(const QString&) {}

void TJob::Run()
{
    QElapsedTimer timer;
    timer.start();
    DoTaskEvent(TaskEventStep, QString(), -1, -1);
    try {
        Execute();
    } catch (...) {
        FDurationMs = timer.elapsed();
        throw;
    }
    FDurationMs = timer.elapsed();
}

TCancelAnswer TJob::Cancel()
{
    FCancelled.store(true);
    return FCancelable.load() ? TCancelAnswer::WillStop : TCancelAnswer::NotCancelable;
}

void TJob::DoTaskEvent(quint8 kind, const QString& text, qint32 position, qint32 max)
{
    DoTaskEvent(TTaskEventInfo{.Kind = kind, .Text = text, .Position = position, .Max = max});
}

void TJob::DoTaskEvent(const TTaskEventInfo& info)
{
    if (!OnTaskEvent)
        return;
    FEventInfo.reset();
    FEventInfo = std::make_unique<TTaskEventInfo>(info);
    FEventInfo->Cancelable = FCancelable.load();
    OnTaskEvent(*this, *FEventInfo);
}
