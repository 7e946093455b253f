#pragma once
#include <functional>

// Runs fn on the GUI thread (the thread of the QCoreApplication) and returns
// after it ran. On the GUI thread itself fn runs directly: a blocking queued
// call to one's own thread would deadlock. Exceptions from fn reach the caller.
void RunOnGuiThread(const std::function<void()>& fn);
// Runs fn on the GUI thread soon, after the calls handed over before it, and
// returns at once; on the GUI thread itself (or without an application) fn runs now.
void PostToGuiThread(std::function<void()> fn);

bool IsGuiThread();
