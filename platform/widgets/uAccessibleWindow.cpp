#include "platform/widgets/uAccessibleWindow.h"
#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const RoleProperty = "nvAccessibleRole";

QAccessibleInterface* WindowRoleFactory(const QString&, QObject* object)
{
    auto widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return nullptr;
    const QVariant role = widget->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void SetAccessibleWindowRole(QWidget* window, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(WindowRoleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(RoleProperty, int(role));
}

void AnnounceToScreenReaders(QWidget* control, const QString& text)
{
    if (control->accessibleDescription() != text)
        control->setAccessibleDescription(text);
    QAccessibleEvent alert(control, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
