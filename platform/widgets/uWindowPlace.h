#pragma once

class QWidget;

// Where a window comes up: centred on its owner's window (on the screen without
// one) and kept inside the screen, frames included. A window manager frames a
// window only after it is mapped, so until then its frame is taken to be its
// owner's.
void CentreOnOwner(QWidget* window, const QWidget* owner);

// Centres the window on its parent's window each time it is shown.
void KeepCentredOnOwner(QWidget* window);
