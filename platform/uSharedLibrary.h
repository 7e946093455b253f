#pragma once
#include "platform/uException.h"

// A library or module that cannot be loaded, or lacks a function; the message
// is the dynamic loader's.
class ESharedLibraryError : public Exception {
public:
    using Exception::Exception;
};

// A shared library loaded while the program runs (dlopen) rather than when it
// starts, so that a run which never needs it does not pay for loading it and
// what it brings. Never unloaded: its code may run until the process ends
// (exit handlers, library-wide state).
class TSharedLibrary {
public:
    // A soname ("libcurl.so.4", found as the loader finds libraries) or a path.
    // Throws ESharedLibraryError.
    explicit TSharedLibrary(const char* name);

    // Sets function to the library's function of that name; throws ESharedLibraryError
    // when there is none.
    template <typename TFunction>
    void Bind(const char* name, TFunction& function) const
    {
        function = reinterpret_cast<TFunction>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;
    void* FHandle;
};
