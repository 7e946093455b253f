#pragma once
#include "platform/uException.h"
#include <QString>
#include <chrono>

// The public page opens with the session id in its address. A browser is
// handed a local page instead, in a file only the user can read, that
// forwards there: the id stays out of every process list.
class EPublicPageError : public Exception {
public:
    using Exception::Exception;
};

// Writes the forwarding page for url into folder (XDG_RUNTIME_DIR when set,
// else the temporary folder) and returns the page's file address. Throws
// EPublicPageError when it cannot be written.
QString WriteForwardingPage(const QString& url);

// How long a handed forwarding page stays: the browser may read it only once
// it has started, after this program has ended.
constexpr std::chrono::seconds ForwardingPageLifetime{120};

// Opens url in the user's browser through xdg-open and a forwarding page,
// which a detached remover takes away pageLifetime later. Throws
// EPublicPageError when the page cannot be written, xdg-open cannot be
// started, or it ends with a failure within a few seconds; its message names
// neither url nor the page.
void OpenInBrowser(const QString& url, std::chrono::seconds pageLifetime = ForwardingPageLifetime);

// The German message for a public page that could not be opened: it names
// the page without the session.
QString PublicPageFailureMessage(const QString& publicUrl);
