#pragma once
#include <QString>

class QWidget;

// Saves the window as NV_SCREENSHOT_DIR/<name>-<scale>x.png when that variable
// is set (scale: the window's device pixel ratio), for a person to look at; on
// an X display also the whole screen, as <name>-screen-<scale>x.png.
void SaveScreenshot(QWidget* window, const QString& name);
