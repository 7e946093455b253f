# Each top folder of the tree is one layer. nv_layer_root(<target>) gives <target>, and every
# target that links it, the include root of the folder <target> is defined in, so its headers
# are included as "<folder>/uName.h". The root holds that one folder only: a header of a layer
# the target does not link cannot be found, so an include that runs upwards does not compile.
function(nv_layer_root target)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
