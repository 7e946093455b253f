#include "tests/support/uAccessibleTree.h"
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace {

QString RoleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

QString StateWords(const QAccessible::State& state)
{
    QStringList words;
    if (state.focused)
        words << QStringLiteral("focused");
    if (state.focusable)
        words << QStringLiteral("focusable");
    if (state.disabled)
        words << QStringLiteral("disabled");
    if (state.checkable)
        words << (state.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (state.active)
        words << QStringLiteral("active");
    if (state.defaultButton)
        words << QStringLiteral("default");
    if (state.invisible)
        words << QStringLiteral("invisible");
    return words.join(QLatin1Char(' '));
}

void Dump(QAccessibleInterface* node, int depth, QStringList& lines)
{
    if (!node || depth > 12)
        return;
    QString line = QString(depth * 2, QLatin1Char(' ')) + RoleName(node->role()) + QStringLiteral(": ") +
                   node->text(QAccessible::Name);
    const QString description = node->text(QAccessible::Description);
    if (!description.isEmpty())
        line += QStringLiteral(" (") + description + QStringLiteral(")");
    if (QAccessibleValueInterface* value = node->valueInterface())
        line += QStringLiteral(" = ") + value->currentValue().toString();
    const QString state = StateWords(node->state());
    if (!state.isEmpty())
        line += QStringLiteral(" [") + state + QStringLiteral("]");
    lines << line;
    for (int i = 0; i < node->childCount(); ++i)
        Dump(node->child(i), depth + 1, lines);
}

struct TCounter {
    QPointer<const QWidget> Window;
    int Count = 0;
    QMap<QString, int> ByType;
};
TCounter* TheCounter = nullptr;

} // namespace

void CountAccessibleEvent(QAccessibleEvent* event)
{
    if (!TheCounter || !TheCounter->Window)
        return;
    auto widget = qobject_cast<const QWidget*>(event->object());
    if (!widget || (widget != TheCounter->Window && !TheCounter->Window->isAncestorOf(widget)))
        return;
    ++TheCounter->Count;
    const QMetaEnum types = QMetaEnum::fromType<QAccessible::Event>();
    const char* key = types.valueToKey(event->type());
    ++TheCounter->ByType[key ? QString::fromLatin1(key) : QString::number(int(event->type()))];
}

QString AccessibleTree(QWidget* window)
{
    QStringList lines;
    Dump(QAccessible::queryAccessibleInterface(window), 0, lines);
    return lines.join(QLatin1Char('\n'));
}

TAccessibleEventCount::TAccessibleEventCount(const QWidget* window)
{
    TheCounter = new TCounter{window, 0, {}};
}

TAccessibleEventCount::~TAccessibleEventCount()
{
    delete TheCounter;
    TheCounter = nullptr;
}

int TAccessibleEventCount::Count() const
{
    return TheCounter ? TheCounter->Count : 0;
}

QString TAccessibleEventCount::ByType() const
{
    QStringList lines;
    if (TheCounter)
        for (auto it = TheCounter->ByType.begin(); it != TheCounter->ByType.end(); ++it)
            lines << it.key() + QStringLiteral(": ") + QString::number(it.value());
    return lines.join(QStringLiteral(", "));
}

void SaveAccessibleTree(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("NV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name + QStringLiteral("-a11y.txt")));
    if (file.open(QIODevice::WriteOnly))
        file.write(AccessibleTree(window).toUtf8() + '\n');
}
