#pragma once
#include <QStringList>

class QWidget;

// The texts of a window's visible labels, buttons and list lines that do not fit
// their control, one "objectName: text" each; empty when every text shows whole.
QStringList TextsThatDoNotFit(const QWidget* window);
