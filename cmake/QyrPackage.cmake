# qyr_package(<target> <folder> DEPENDS <libs...>)
# Builds the units of <folder> once as an OBJECT library <target>_obj and wraps the objects
# in the shared runtime package <target>.  Demonstration programs reuse the objects and
# link them statically.  A folder without units yet still yields a loadable package.
#
# Headers directly in <folder> are the package's public interface: they are installed
# under include/qyr/<folder>.  Headers in <folder>/internal are shared by the package's
# own sources (and its tests) only and are never installed.  Symbols are hidden unless a
# public header declares them (platform/Export.h, docs/code-structure.md).
# `cmake --install` also writes lib/pkgconfig/<target>.pc.
function(qyr_package target folder)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB _hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  file(GLOB _internal CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/internal/*.h)
  if(NOT _srcs)
    set(_stub ${CMAKE_BINARY_DIR}/generated/${target}_package.cpp)
    file(WRITE ${_stub}.in "// Package marker: ${target} has no units yet.\nextern \"C\" __attribute__((visibility(\"default\"))) const char* ${target}_package_name() { return \"${target}\"; }\n")
    configure_file(${_stub}.in ${_stub} COPYONLY)
    set(_srcs ${_stub})
  endif()
  add_library(${target}_obj OBJECT ${_srcs} ${_hdrs} ${_internal})
  set_target_properties(${target}_obj PROPERTIES CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target}_obj PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qyr>)
  target_link_libraries(${target}_obj PUBLIC ${P_DEPENDS})
  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_obj>)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qyr>)
  target_link_libraries(${target} PUBLIC ${P_DEPENDS})
  # Installed packages find each other beside themselves.
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1 INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} EXPORT qyrTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${_hdrs} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qyr/${folder})
  set_property(GLOBAL APPEND PROPERTY QYR_PUBLIC_HEADERS ${_hdrs})

  # pkg-config file; the prefix is the one given to `cmake --install`.
  set(_requires)
  foreach(_dep ${P_DEPENDS})
    string(REGEX REPLACE "^Qt6::" "Qt6" _dep ${_dep})
    list(APPEND _requires ${_dep})
  endforeach()
  list(JOIN _requires " " _requires)
  set(_pc ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc.in)
  file(WRITE ${_pc}
    "prefix=@QYR_PC_PREFIX@\n"
    "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
    "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n"
    "\n"
    "Name: ${target}\n"
    "Description: qyr package ${target} (${folder}/)\n"
    "Version: ${PROJECT_VERSION}\n"
    "Requires: ${_requires}\n"
    "Libs: -L\${libdir} -l${target}\n"
    "Cflags: -I\${includedir}/qyr\n")
  install(CODE "
    set(QYR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${_pc}\" \"${CMAKE_BINARY_DIR}/pkgconfig/install/${target}.pc\" @ONLY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/pkgconfig/install/${target}.pc\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")")
endfunction()
