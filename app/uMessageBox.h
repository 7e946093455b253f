#pragma once
#include <QMessageBox>
#include <QString>

// A message box with the given caption, text, icon and buttons; CR LF in the
// text is shown as a line break. Answers the button that was pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                           QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
