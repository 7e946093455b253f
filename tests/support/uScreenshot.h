#pragma once
#include <QString>

class QWidget;

// Saves the window as NV_SCREENSHOT_DIR/<name>-<scale>x.png when that variable
// is set (scale: the window's device pixel ratio), for a person to look at.
void SaveScreenshot(QWidget* window, const QString& name);
