#include "documents/uZipLibrary.h"
#include "platform/uSharedLibrary.h"

namespace {

TZipLibrary Load()
{
    // The name libzip's package installs it under.
    const TSharedLibrary library("libzip.so.4");
    TZipLibrary zip{};
    library.Bind("zip_stat_init", zip.StatInit);
    library.Bind("zip_stat_index", zip.StatIndex);
    library.Bind("zip_get_name", zip.GetName);
    library.Bind("zip_file_get_external_attributes", zip.FileGetExternalAttributes);
    library.Bind("zip_fclose", zip.Fclose);
    library.Bind("zip_discard", zip.Discard);
    library.Bind("zip_source_zip", zip.SourceZip);
    library.Bind("zip_source_free", zip.SourceFree);
    library.Bind("zip_source_file", zip.SourceFile);
    library.Bind("zip_set_file_compression", zip.SetFileCompression);
    library.Bind("zip_open", zip.Open);
    library.Bind("zip_fread", zip.Fread);
    library.Bind("zip_fopen_index", zip.FopenIndex);
    library.Bind("zip_file_set_external_attributes", zip.FileSetExternalAttributes);
    library.Bind("zip_file_add", zip.FileAdd);
    library.Bind("zip_source_function_create", zip.SourceFunctionCreate);
    library.Bind("zip_open_from_source", zip.OpenFromSource);
    library.Bind("zip_error_fini", zip.ErrorFini);
    library.Bind("zip_dir_add", zip.DirAdd);
    library.Bind("zip_close", zip.Close);
    library.Bind("zip_get_num_entries", zip.GetNumEntries);
    library.Bind("zip_get_error", zip.GetError);
    library.Bind("zip_file_get_error", zip.FileGetError);
    library.Bind("zip_error_code_zip", zip.ErrorCodeZip);
    return zip;
}

} // namespace

const TZipLibrary& ZipLibrary()
{
    // Made once, by the first thread that asks; an exception leaves it to the next call.
    static const TZipLibrary library = Load();
    return library;
}
