#pragma once
#include "net/uRunContext.h"
#include <QObject>
#include <memory>
#include <utility>
#include <vector>

class TConnectivity;
class TJobRepository;
class TJobWorker;
class TRefusingOfflinePrompt;
class TSettingsProxyPrompt;

// What the process objects are made with.
struct TProcessOptions {
    // Keep each server answer in a file ("/log", batch --log).
    bool AnswerLog = false;
    // What the jobs ask about the network; none: the Linux backend.
    TConnectivity* Connectivity = nullptr;
};

// The process's shared objects, owned by one instance made at start-up (the
// wizard's and batch mode's alike) and handed to whoever uses them. They are
// made in the constructor in the order below and freed in the destructor in
// reverse, whichever way the program ends: the job worker's run cancelled and
// waited for first, then the windows, the configuration last, once nothing
// that reads it is left.
class TProcessObjects {
public:
    // Throws ENoConfigurationResource when the configuration cannot be read.
    explicit TProcessObjects(const TProcessOptions& options = {});
    ~TProcessObjects();
    TProcessObjects(const TProcessObjects&) = delete;
    TProcessObjects& operator=(const TProcessObjects&) = delete;

    const TConfiguration& Configuration() const { return *FConfiguration; }
    TCredManager& CredManager() const { return *FCredManager; }
    TJobRepository& JobRepository() const { return *FJobRepository; }
    TJobWorker& JobWorker() const { return *FJobWorker; }
    // What the jobs of a run are made with: the objects above, batch mode's
    // questions (the wizard's window brings its own proxy prompt), the default
    // time-outs.
    const TRunContext& RunContext() const { return FRunContext; }

    // Makes a window (any object that may listen to the worker or wait for a
    // job) and keeps it until the worker's run has ended on the way out; the
    // windows go then, in reverse, before the objects above.
    template <typename T, typename... TArgs>
    T& MakeWindow(TArgs&&... args)
    {
        auto window = std::make_unique<T>(std::forward<TArgs>(args)...);
        T& made = *window;
        FWindows.push_back(std::move(window));
        return made;
    }

private:
    std::unique_ptr<TConfiguration> FConfiguration;
    std::unique_ptr<TCredManager> FCredManager;
    std::unique_ptr<TConnectivity> FLinuxConnectivity; // when none was given
    std::unique_ptr<TSettingsProxyPrompt> FProxyPrompt;
    std::unique_ptr<TRefusingOfflinePrompt> FOfflinePrompt;
    TRunContext FRunContext;
    std::unique_ptr<TJobRepository> FJobRepository;
    std::unique_ptr<TJobWorker> FJobWorker;
    std::vector<std::unique_ptr<QObject>> FWindows;
};
