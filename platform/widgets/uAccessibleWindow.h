#pragma once
#include <QAccessible>

class QWidget;

// Tells screen readers what a top-level QWidget is: a plain QWidget window is
// otherwise exposed as a "filler" with no name. role is QAccessible::Window
// (a frame) or QAccessible::Dialog; the name is the window's title.
void SetAccessibleWindowRole(QWidget* window, QAccessible::Role role);

// Tells screen readers something that appeared without the focus moving, such
// as a serial number read or the end of a run: the control's accessible
// description becomes text and an alert is raised on it.
void AnnounceToScreenReaders(QWidget* control, const QString& text);
