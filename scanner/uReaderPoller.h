#pragma once
#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Watches the open port's CTS line (every five waits of 250 ms) and reports a
// raised line on the GUI thread, after which it pauses itself. The report is
// a queued call that the thread waits for, but stops waiting when told to
// end, so ending it never deadlocks with a GUI thread that is busy ending it.
class TReaderPoller {
public:
    using TPollEvent = std::function<void(TReaderPoller& sender)>;

    // Created paused. The port index is kept, not used.
    explicit TReaderPoller(qint32 port);
    ~TReaderPoller(); // Terminate
    TReaderPoller(const TReaderPoller&) = delete;
    TReaderPoller& operator=(const TReaderPoller&) = delete;

    void Resume();
    // Returns once the thread is outside the library.
    void Pause();
    bool IsPaused() const;
    // Tells the thread to end, waits until it has ended. A report not yet
    // delivered is dropped.
    void Terminate();

    // Set before the first Resume.
    TPollEvent OnPoll;

private:
    struct TShared;
    void Execute();
    void PostReport(std::unique_lock<std::mutex>& lock);
    static void Report(const std::shared_ptr<TShared>& shared, TReaderPoller* poller);

    std::shared_ptr<TShared> FShared;
    qint32 FPort;
    std::jthread FThread; // last: joined before the fields it uses go
};
