#include "net/uCurlLibrary.h"
#include <dlfcn.h>

namespace {

// The name libcurl's package installs it under (its ABI has been 4 since 2006).
constexpr const char* CurlSoname = "libcurl.so.4";

[[noreturn]] void Fail(const char* detail)
{
    throw ECurlLibraryMissing(QString::fromLocal8Bit(detail ? detail : CurlSoname));
}

template <typename TFunction>
void Bind(void* library, const char* name, TFunction& function)
{
    function = reinterpret_cast<TFunction>(dlsym(library, name));
    if (!function)
        Fail(dlerror());
}

TCurlLibrary Load()
{
    // Never closed: curl keeps global state until the process ends.
    void* library = dlopen(CurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        Fail(dlerror());
    TCurlLibrary curl{};
    Bind(library, "curl_easy_init", curl.EasyInit);
    Bind(library, "curl_easy_setopt", curl.EasySetopt);
    Bind(library, "curl_easy_perform", curl.EasyPerform);
    Bind(library, "curl_easy_getinfo", curl.EasyGetinfo);
    Bind(library, "curl_easy_cleanup", curl.EasyCleanup);
    Bind(library, "curl_easy_strerror", curl.EasyStrerror);
    Bind(library, "curl_slist_append", curl.SlistAppend);
    Bind(library, "curl_slist_free_all", curl.SlistFreeAll);
    decltype(&curl_global_init) globalInit = nullptr;
    Bind(library, "curl_global_init", globalInit);
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        Fail("curl_global_init");
    return curl;
}

} // namespace

const TCurlLibrary& CurlLibrary()
{
    // Made once, by the first thread that asks; an exception leaves it to the next call.
    static const TCurlLibrary library = Load();
    return library;
}
