#include "tests/support/uUnprivilegedChild.h"
#include <cerrno>
#include <exception>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

bool DropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(Nobody, Nobody, Nobody) == 0 &&
           ::setresuid(Nobody, Nobody, Nobody) == 0 && ::geteuid() != 0;
}

} // namespace

QByteArray InUnprivilegedChild(const std::function<QByteArray()>& call)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QByteArrayLiteral("(no unprivileged child: no pipe)");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray answer;
        if (!DropPrivileges()) {
            answer = QByteArrayLiteral("(no unprivileged child: root could not be dropped)");
        } else {
            try {
                answer = call();
            } catch (const std::exception& e) {
                answer = QByteArrayLiteral("(no unprivileged child: ") + e.what() + ')';
            }
        }
        WriteAll(channel[1], answer);
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return QByteArrayLiteral("(no unprivileged child: no fork)");
    }
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QByteArrayLiteral("(no unprivileged child: it died)");
    return answer;
}
