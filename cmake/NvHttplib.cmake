# nv_httplib: cpp-httplib for the reference server and the tests' own servers and
# clients. Its CMake package is missing on some distributions; Debian ships it
# compiled (pkg-config cpp-httplib), others header-only.
find_package(httplib QUIET)
add_library(nv_httplib INTERFACE)
if(TARGET httplib::httplib)
  target_link_libraries(nv_httplib INTERFACE httplib::httplib)
else()
  pkg_check_modules(NV_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
  if(TARGET PkgConfig::NV_HTTPLIB)
    target_link_libraries(nv_httplib INTERFACE PkgConfig::NV_HTTPLIB)
  else()
    find_path(NV_HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
    target_include_directories(nv_httplib SYSTEM INTERFACE ${NV_HTTPLIB_INCLUDE_DIR})
  endif()
endif()
