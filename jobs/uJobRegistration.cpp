#include "jobs/uJobRegistration.h"
#include "config/uConfiguration.h"
#include <algorithm>

TJobRegistration::TJobRegistration(qint32 order, const QString& moduleKey, const QString& displayName,
                                   TJobClass jobClass)
    : JobClass(std::move(jobClass)), ModuleKey(moduleKey), DisplayName(displayName), Order(order)
{
}

TJobRepository::TJobRepository(const TConfiguration& configuration) : FConfiguration(configuration) {}

const TJobRegistration* TJobRepository::Register(TJobRegistration registration)
{
    if (!FConfiguration.IsModuleEnabled(registration.ModuleKey))
        return nullptr;
    FRegistrations.push_back(std::make_unique<TJobRegistration>(std::move(registration)));
    return FRegistrations.back().get();
}

void TJobRepository::FillList(QList<TJobKindItem>& items)
{
    std::stable_sort(FRegistrations.begin(), FRegistrations.end(),
                     [](const auto& a, const auto& b) { return a->Order < b->Order; });
    items.clear();
    items.reserve(qsizetype(FRegistrations.size()));
    for (const auto& registration : FRegistrations)
        items.append(TJobKindItem{registration->DisplayName, registration.get()});
}
