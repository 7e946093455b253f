#pragma once
#include <QStringList>

class QWidget;

// The texts of a window's visible labels, buttons and list lines that do not fit
// their control, one "objectName: text" each; empty when every text shows whole.
// A text fits when its width does and its control (a list's row) is as tall as
// the font's full ascent and descent, accents and descenders included.
QStringList TextsThatDoNotFit(const QWidget* window);

// The visible buttons and buddied labels of a window without an Alt mnemonic,
// or with one that another control of the window has, one "objectName: text
// (why)" each; empty when every one is unique.
QStringList MnemonicProblems(const QWidget* window);
