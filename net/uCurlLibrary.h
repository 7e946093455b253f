#pragma once
#include <curl/curl.h>

// libcurl, loaded at the first transfer instead of with the program: --version,
// preview and the start of every run do without it and the thirty libraries it
// brings. The functions are curl's own; curl_global_init has run once the
// table is handed out.
struct TCurlLibrary {
    decltype(&curl_easy_init) EasyInit;
    decltype(&curl_easy_setopt) EasySetopt;
    decltype(&curl_easy_perform) EasyPerform;
    decltype(&curl_easy_getinfo) EasyGetinfo;
    decltype(&curl_easy_cleanup) EasyCleanup;
    decltype(&curl_easy_strerror) EasyStrerror;
    decltype(&curl_slist_append) SlistAppend;
    decltype(&curl_slist_free_all) SlistFreeAll;
};

// Loads libcurl on the first call. Throws ESharedLibraryError when it cannot (or
// curl_global_init fails); the next call tries again.
const TCurlLibrary& CurlLibrary();
