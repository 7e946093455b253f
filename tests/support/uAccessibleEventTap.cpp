// Linked into a test program (with its symbols exported), this definition takes
// the place of Qt's own for the calls the widgets make: each event is counted
// (TAccessibleEventCount), then handed on to Qt's, which passes it to the
// accessibility bus when a screen reader listens and drops it otherwise.
#include "tests/support/uAccessibleTree.h"
#include <dlfcn.h>

void QAccessible::updateAccessibility(QAccessibleEvent* event)
{
    CountAccessibleEvent(event);
    using TUpdate = void (*)(QAccessibleEvent*);
    static const auto qtOwn =
        reinterpret_cast<TUpdate>(dlsym(RTLD_NEXT, "_ZN11QAccessible19updateAccessibilityEP16QAccessibleEvent"));
    if (qtOwn)
        qtOwn(event);
}
