#pragma once
#include <chrono>
#include <functional>

class QObject;

// The one way to the GUI thread (the thread of the QCoreApplication). Every
// call handed over, from any thread and by any of these functions, runs
// there in the order it was handed over. Without an application fn runs now.

// Runs fn on the GUI thread and returns after it ran. On the GUI thread itself
// fn runs directly: a blocking queued call to one's own thread would deadlock.
// Exceptions from fn reach the caller.
void RunOnGuiThread(const std::function<void()>& fn);

// Hands fn over and returns at once; on the GUI thread too, where fn runs
// once the current event is handled. Nobody waits for it: an exception from
// fn goes to the GUI thread's own reporting.
void PostToGuiThread(std::function<void()> fn);
// The same, dropped when context (an object of the GUI thread) is gone first.
void PostToGuiThread(const QObject* context, std::function<void()> fn);
// The same, but fn may wait up to within for later calls to join it, so that
// calls that come by the thousand (a frame of item messages) run together and
// the GUI repaints between them. A later call that is not let wait (any of
// the above) runs it first, to keep the order.
void PostToGuiThreadWithin(std::chrono::milliseconds within, std::function<void()> fn);

bool IsGuiThread();
