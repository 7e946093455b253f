#include "tests/support/uChildProcess.h"
#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::runtime_error SystemError(const char* what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

TChildProcess::TChildProcess(const QString& program, const QStringList& arguments)
{
    // Everything the child needs is prepared before fork: it may only exec then.
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw SystemError("pipe");
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw SystemError("pipe");
    }
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const int forkErrno = errno;
    ::close(input[0]);
    ::close(output[1]);
    FInput = input[1];
    FOutput = output[0];
    if (FPid < 0) {
        CloseFd(FInput);
        CloseFd(FOutput);
        errno = forkErrno;
        throw SystemError("fork");
    }
}

TChildProcess::~TChildProcess()
{
    Kill();
    CloseFd(FInput);
    CloseFd(FOutput);
}

void TChildProcess::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FInput, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SystemError("write to child");
        done += n;
    }
}

void TChildProcess::CloseInput()
{
    CloseFd(FInput);
}

QByteArray TChildProcess::ReadLine(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const qsizetype end = FPending.indexOf('\n');
        if (end >= 0) {
            QByteArray line = FPending.left(end);
            FPending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("the child printed no line in time");
        pollfd fd{FOutput, POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw SystemError("poll");
        if (ready == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(FOutput, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the child's output ended before a line");
        FPending.append(buffer, n);
    }
}

int TChildProcess::Wait(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!FEnded) {
        int status = 0;
        const pid_t pid = ::waitpid(FPid, &status, WNOHANG);
        if (pid == FPid) {
            FEnded = true;
            FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (pid < 0 && errno != EINTR) {
            FEnded = true;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return FExitCode;
}

void TChildProcess::Kill()
{
    if (FPid <= 0 || FEnded)
        return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
    FEnded = true;
    FExitCode = -1;
}
