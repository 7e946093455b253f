#pragma once
#include <zip.h>

// libzip, loaded when the first archive is opened instead of with the program:
// --version, a preview without archives and the start of every run do without
// it and the crypto library it brings. The functions are libzip's own.
struct TZipLibrary {
    decltype(&zip_stat_init) StatInit;
    decltype(&zip_stat_index) StatIndex;
    decltype(&zip_get_name) GetName;
    decltype(&zip_file_get_external_attributes) FileGetExternalAttributes;
    decltype(&zip_fclose) Fclose;
    decltype(&zip_discard) Discard;
    decltype(&zip_source_zip) SourceZip;
    decltype(&zip_source_free) SourceFree;
    decltype(&zip_source_file) SourceFile;
    decltype(&zip_set_file_compression) SetFileCompression;
    decltype(&zip_open) Open;
    decltype(&zip_fread) Fread;
    decltype(&zip_fopen_index) FopenIndex;
    decltype(&zip_file_set_external_attributes) FileSetExternalAttributes;
    decltype(&zip_file_add) FileAdd;
    decltype(&zip_source_function_create) SourceFunctionCreate;
    decltype(&zip_open_from_source) OpenFromSource;
    decltype(&zip_error_fini) ErrorFini;
    decltype(&zip_dir_add) DirAdd;
    decltype(&zip_close) Close;
    decltype(&zip_get_num_entries) GetNumEntries;
    decltype(&zip_get_error) GetError;
    decltype(&zip_file_get_error) FileGetError;
    decltype(&zip_error_code_zip) ErrorCodeZip;
};

// Loads libzip on the first call. Throws ESharedLibraryError when it cannot; the
// next call tries again.
const TZipLibrary& ZipLibrary();
