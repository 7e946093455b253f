#pragma once
#include "platform/uFileDescriptor.h"
#include <zip.h>

// A read-only libzip source over an open regular file of the given size. It
// reads with pread in blocks of 64 KiB, so that the few small reads and seeks
// libzip makes for every entry are no system calls of their own. The source
// owns the descriptor; null (the reason in *error) when libzip cannot make it.
zip_source_t* ZipFileSource(TFileDescriptor fd, zip_uint64_t size, zip_error_t* error);
