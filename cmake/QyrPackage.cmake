# Unity builds of the libraries and the demonstration programs: the units of a target
# compiled eight at a time (scripts/test.sh), which parses the shared headers once per
# batch.  The units of a library therefore share one namespace: a file-local helper needs
# a name no other unit of its library uses, a unit opens no namespace but its library's
# own with `using namespace`, and a macro a unit defines for itself is #undef'd at its end.
# A unit that cannot share a batch is named in QYR_UNITY_SKIP below.
set(QYR_UNITY_BATCH 8 CACHE STRING "Units in one batch of a unity build (0: all units of a target)")
option(QYR_UNITY "Compile the units of the libraries and the demonstration programs in batches" OFF)
set(QYR_UNITY_SKIP
  geo/QYR_geomap_caldoc.cpp geo/QYR_geomap_emptymap.cpp)

# qyr_unity(<target>): the target's units in batches of eight when QYR_UNITY is on.
function(qyr_unity target)
  if(NOT QYR_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QYR_UNITY_BATCH})
  foreach(_unit ${QYR_UNITY_SKIP})
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/${_unit} TARGET_DIRECTORY ${target}
      PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# qyr_package(<target> <folder> DEPENDS <libs...>)
# Builds the units of <folder> once as an OBJECT library <target>_obj and wraps the objects
# in the shared runtime package <target>.  Demonstration programs reuse the objects and
# link them statically.  A folder without units yet still yields a loadable package.
#
# The package's public headers are those listed for <folder> in cmake/QyrHeaders.cmake:
# they are installed under include/qyr/<folder>.  Headers in <folder>/internal are shared
# by the package's own sources (and its tests) only and are never installed.  Symbols are
# hidden unless a public header declares them (platform/Export.h, docs/code-structure.md).
# `cmake --install` also writes lib/pkgconfig/<target>.pc.
function(qyr_package target folder)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  qyr_public_headers(${folder} _hdrs)
  file(GLOB _internal CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/internal/*.h)
  if(NOT _srcs)
    set(_stub ${CMAKE_BINARY_DIR}/generated/${target}_package.cpp)
    file(WRITE ${_stub}.in "// Package marker: ${target} has no units yet.\nextern \"C\" __attribute__((visibility(\"default\"))) const char* ${target}_package_name() { return \"${target}\"; }\n")
    configure_file(${_stub}.in ${_stub} COPYONLY)
    set(_srcs ${_stub})
  endif()
  add_library(${target}_obj OBJECT ${_srcs} ${_hdrs} ${_internal})
  set_target_properties(${target}_obj PROPERTIES CXX_VISIBILITY_PRESET hidden)
  qyr_unity(${target}_obj)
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

  qyr_pkgconfig(${target} ${folder} "qyr package ${target}" DEPENDS ${P_DEPENDS})
endfunction()

# qyr_static_library(<target> <folder> DEPENDS <libs...>)
# The controls libraries that programs link statically (chart/, plot3d/): the units of
# <folder> compiled once as an OBJECT library <target>_obj, which the demonstration
# programs reuse, wrapped in the static library <target>.  Installed as the packages are:
# the library, its public headers, the exported target qyr::<target> and a pkg-config file.
function(qyr_static_library target folder)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  qyr_public_headers(${folder} _hdrs)
  file(GLOB _internal CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/internal/*.h)
  add_library(${target}_obj OBJECT ${_srcs} ${_hdrs} ${_internal})
  qyr_unity(${target}_obj)
  target_include_directories(${target}_obj PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>)
  target_link_libraries(${target}_obj PUBLIC ${P_DEPENDS})
  add_library(${target} STATIC $<TARGET_OBJECTS:${target}_obj>)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qyr>)
  target_link_libraries(${target} PUBLIC ${P_DEPENDS})
  install(TARGETS ${target} EXPORT qyrTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  qyr_pkgconfig(${target} ${folder} "qyr static library ${target}" DEPENDS ${P_DEPENDS})
endfunction()
