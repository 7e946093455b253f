#pragma once
#include <QString>

class QWidget;

// For tests of the real executable: when NIVORA_TEST_AUTOCLOSE is set, a watched
// window prints "[tag] <title>" and its text on stdout once it is shown, is saved
// as <tag>.png in NIVORA_TEST_SCREENSHOT_DIR when that is set, and is then closed.
void WatchForTest(QWidget* window, const QString& tag, const QString& text);
bool TestAutoCloseEnabled();
