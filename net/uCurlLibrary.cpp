#include "net/uCurlLibrary.h"
#include "platform/uSharedLibrary.h"

namespace {

TCurlLibrary Load()
{
    // The name libcurl's package installs it under (its ABI has been 4 since 2006).
    const TSharedLibrary library("libcurl.so.4");
    TCurlLibrary curl{};
    library.Bind("curl_easy_init", curl.EasyInit);
    library.Bind("curl_easy_setopt", curl.EasySetopt);
    library.Bind("curl_easy_perform", curl.EasyPerform);
    library.Bind("curl_easy_getinfo", curl.EasyGetinfo);
    library.Bind("curl_easy_cleanup", curl.EasyCleanup);
    library.Bind("curl_easy_strerror", curl.EasyStrerror);
    library.Bind("curl_slist_append", curl.SlistAppend);
    library.Bind("curl_slist_free_all", curl.SlistFreeAll);
    decltype(&curl_global_init) globalInit = nullptr;
    library.Bind("curl_global_init", globalInit);
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw ESharedLibraryError(QStringLiteral("curl_global_init failed"));
    return curl;
}

} // namespace

const TCurlLibrary& CurlLibrary()
{
    // Made once, by the first thread that asks; an exception leaves it to the next call.
    static const TCurlLibrary library = Load();
    return library;
}
