#pragma once
#include <QAccessible>
#include <QString>
#include <memory>

class QWidget;

// What a screen reader sees of a window: one line per accessible object,
// indented by depth, "<role>: <name> [<state words>]", starting at the window.
QString AccessibleTree(QWidget* window);

// Counts the accessibility events the controls of a window raise while it
// lives: every one Qt would hand to the accessibility bus. Needs the tap
// (uAccessibleEventTap.cpp) in the test program: without a screen reader Qt
// drops the events before any handler of its own sees them.
class TAccessibleEventCount {
public:
    explicit TAccessibleEventCount(const QWidget* window);
    ~TAccessibleEventCount();
    TAccessibleEventCount(const TAccessibleEventCount&) = delete;
    TAccessibleEventCount& operator=(const TAccessibleEventCount&) = delete;

    int Count() const;
    // The counts per kind of event, "<type>: <count>" each.
    QString ByType() const;
};

// Called by the tap for every accessibility event.
void CountAccessibleEvent(QAccessibleEvent* event);

// Saves AccessibleTree(window) as NV_SCREENSHOT_DIR/<name>-a11y.txt when that
// variable is set, beside the window's screenshots.
void SaveAccessibleTree(QWidget* window, const QString& name);
