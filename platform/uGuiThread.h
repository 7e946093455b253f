#pragma once
#include <functional>

// Runs fn on the GUI thread (the thread of the QCoreApplication) and returns
// after it ran. On the GUI thread itself fn runs directly: a blocking queued
// call to one's own thread would deadlock. Exceptions from fn reach the caller.
void RunOnGuiThread(const std::function<void()>& fn);

bool IsGuiThread();
