#include "app/uPublicPage.h"
#include "documents/uToolsXml.h"
#include "platform/uFileDescriptor.h"
#include "platform/uTempFile.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

QString PageFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : TempFolder();
}

// How long xdg-open may take to say that it failed; one still running then
// has handed the page on.
constexpr auto OpenerVerdictTime = std::chrono::seconds(5);

// Starts a shell of its own session, on nothing of this process's standard
// channels (whoever waits for their end does not wait for it), that removes
// page after lifetime. When it cannot start, the page stays (owner-only).
void RemovePageLater(const QByteArray& page, std::chrono::seconds lifetime)
{
    posix_spawn_file_actions_t channels;
    if (::posix_spawn_file_actions_init(&channels) != 0)
        return;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::posix_spawn_file_actions_addopen(&channels, fd, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray seconds = QByteArray::number(qint64(lifetime.count()));
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char script[] = "PATH=/usr/bin:/bin; sleep \"$1\"; rm -f -- \"$2\"";
    char name[] = "nivora-migration-page-remover";
    char* argv[] = {
        shell,  dashC, script, name, const_cast<char*>(seconds.constData()), const_cast<char*>(page.constData()),
        nullptr};
    pid_t pid = 0;
    ::posix_spawn(&pid, shell, &channels, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&channels);
}

} // namespace

QString WriteForwardingPage(const QString& url)
{
    QByteArray name = QFile::encodeName(PageFolder() + QStringLiteral("/nivora-migration-page-")) + "XXXXXX.html";
    // Owner-only (0600) and never an existing file.
    TFileDescriptor fd(::mkstemps(name.data(), 5));
    if (!fd.IsOpen())
        throw EPublicPageError(
            QStringLiteral("Cannot create the forwarding page: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray target = XmlEscapeAttribute(url).toUtf8();
    const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                            "<meta http-equiv=\"refresh\" content=\"0; url=" +
                            target + "\">\n<title>Nivora</title></head>\n<body><a href=\"" + target +
                            "\">Weiter</a></body></html>\n";
    if (!fd.WriteAll(page.constData(), page.size()) || !fd.Close()) {
        const int error = errno;
        ::unlink(name.constData());
        throw EPublicPageError(
            QStringLiteral("Cannot write the forwarding page: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    return QUrl::fromLocalFile(QFile::decodeName(name)).toString(QUrl::FullyEncoded);
}

void OpenInBrowser(const QString& url, std::chrono::seconds pageLifetime)
{
    const QByteArray page = WriteForwardingPage(url).toUtf8();
    const QByteArray pageFile = QFile::encodeName(QUrl(QString::fromUtf8(page)).toLocalFile());
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(page.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (spawned != 0) {
        ::unlink(pageFile.constData());
        throw EPublicPageError(
            QStringLiteral("Cannot start xdg-open: %1").arg(QString::fromLocal8Bit(std::strerror(spawned))));
    }
    const auto until = std::chrono::steady_clock::now() + OpenerVerdictTime;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                break;
            ::unlink(pageFile.constData());
            throw EPublicPageError(QStringLiteral("xdg-open failed (status %1)").arg(status));
        }
        if (ended < 0 && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    RemovePageLater(pageFile, pageLifetime);
}

QString PublicPageFailureMessage(const QString& publicUrl)
{
    return QCoreApplication::translate("TMigrationRun", "Die Seite %1 konnte nicht im Webbrowser ge\u00f6"
                                                        "ffnet werden.")
        .arg(publicUrl);
}
