# The edition's names, read from its configuration, for what the desktop shows
# beside the windows: NV_EDITION_TITLE is the main window's title ("appname
# Migration"), NV_EDITION_WM_CLASS the windows' WM class ("shortappname
# Migration", the application name the wizard sets).
file(STRINGS ${CMAKE_SOURCE_DIR}/edition/config.ini.in nv_edition_lines ENCODING UTF-8)
foreach(key appname shortappname)
  set(nv_edition_${key} "")
  foreach(line IN LISTS nv_edition_lines)
    if(line MATCHES "^${key}=(.+)$")
      set(nv_edition_${key} "${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  if(nv_edition_${key} STREQUAL "")
    message(FATAL_ERROR "edition/config.ini.in has no ${key}")
  endif()
endforeach()
set(NV_EDITION_TITLE "${nv_edition_appname} Migration")
set(NV_EDITION_WM_CLASS "${nv_edition_shortappname} Migration")
