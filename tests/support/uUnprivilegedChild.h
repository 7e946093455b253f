#pragma once
#include <QByteArray>
#include <functional>

// Runs call in a forked child that holds no privilege: as root, the child
// becomes nobody (uid and gid 65534, no supplementary groups), so that a
// folder of mode 0555 is really read-only to it, as it is to a user. Answers
// what call returned; "(no unprivileged child: ...)" when the child could not
// drop root or died. The child ends with _exit: nothing of this process's own
// clean-up runs there.
QByteArray InUnprivilegedChild(const std::function<QByteArray()>& call);
