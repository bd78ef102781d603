# qyr_package(<target> <folder> DEPENDS <libs...>)
# Builds the units of <folder> once as an OBJECT library <target>_obj and wraps the objects
# in the shared runtime package <target>.  Demonstration programs reuse the objects and
# link them statically.  A folder without units yet still yields a loadable package.
function(qyr_package target folder)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB _hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  if(NOT _srcs)
    set(_stub ${CMAKE_BINARY_DIR}/generated/${target}_package.cpp)
    file(WRITE ${_stub}.in "// Package marker: ${target} has no units yet.\nextern \"C\" const char* ${target}_package_name() { return \"${target}\"; }\n")
    configure_file(${_stub}.in ${_stub} COPYONLY)
    set(_srcs ${_stub})
  endif()
  add_library(${target}_obj OBJECT ${_srcs} ${_hdrs})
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
endfunction()
