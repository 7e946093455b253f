#include "platform/widgets/uWindowPlace.h"
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

QMargins FrameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Centres on each show, and once more when the window manager has framed the
// window: some take the place asked for as the frame's, some as the inside's.
class TCentreOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto window = static_cast<QWidget*>(watched);
        const QWidget* parent = window->parentWidget();
        if (!parent)
            return false;
        if (event->type() == QEvent::Show) {
            CentreOnOwner(window, parent->window());
            FPlaced = false;
        } else if (event->type() == QEvent::Move && window->isVisible() && !FPlaced && FrameOf(window) != QMargins()) {
            FPlaced = true;
            CentreOnOwner(window, parent->window());
        }
        return false;
    }

private:
    bool FPlaced = false;
};

} // namespace

void CentreOnOwner(QWidget* window, const QWidget* owner)
{
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // A window shown before keeps the frame it had; a new one gets its owner's.
    const bool framed = FrameOf(window) != QMargins();
    const QMargins frame = framed || !owner ? FrameOf(window) : FrameOf(owner);
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(owner ? owner->frameGeometry().center() : room.center());
    outer.moveLeft(std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    // Until the window manager has framed the window, Qt places its inside.
    const QPoint place = framed ? outer.topLeft() : outer.topLeft() + QPoint(frame.left(), frame.top());
    if (window->pos() != place)
        window->move(place);
}

void KeepCentredOnOwner(QWidget* window)
{
    window->installEventFilter(new TCentreOnShow(window));
}
