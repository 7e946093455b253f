#pragma once
#include "jobs/uJob.h"
#include <QList>
#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <vector>

class TConfiguration;
// Defined by the server jobs' layer (net/uRunContext.h); the registry only hands it on.
struct TRunContext;

// One kind of data a migration can carry over.
struct TJobRegistration {
    // Creates a new job of the kind (the job's "virtual constructor") for a run.
    using TJobClass = std::function<std::unique_ptr<TJob>(const TRunContext& context)>;

    TJobRegistration(qint32 order, const QString& moduleKey, const QString& displayName, TJobClass jobClass);

    TJobClass JobClass;
    QString ModuleKey;
    QString DisplayName;
    qint32 Order;
};

// The job class of a TJob descendant whose constructor takes the run's context.
template <std::derived_from<TJob> T>
TJobRegistration::TJobClass JobClassOf()
{
    return [](const TRunContext& context) { return std::unique_ptr<TJob>(std::make_unique<T>(context)); };
}

// One line of FillList: the kind's display name and its registration (owned
// by the repository).
struct TJobKindItem {
    QString DisplayName;
    const TJobRegistration* Registration = nullptr;
};

// The kinds this edition offers, filtered by the configuration's module list.
class TJobRepository {
public:
    // Filters with the given configuration, which must outlive the repository.
    explicit TJobRepository(const TConfiguration& configuration);
    TJobRepository(const TJobRepository&) = delete;
    TJobRepository& operator=(const TJobRepository&) = delete;

    // Keeps the registration when its module is enabled and answers it;
    // otherwise drops it and answers null.
    const TJobRegistration* Register(TJobRegistration registration);

    // Sorts the registrations by Order and replaces the list's contents with
    // one item per registration.
    void FillList(QList<TJobKindItem>& items);

private:
    const TConfiguration& FConfiguration;
    std::vector<std::unique_ptr<TJobRegistration>> FRegistrations;
};
