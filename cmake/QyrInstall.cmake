include(CMakePackageConfigHelpers)
install(EXPORT qyrTargets NAMESPACE qyr:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qyr)
file(WRITE ${CMAKE_BINARY_DIR}/qyrConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Qt6 COMPONENTS Core Gui Widgets Svg PrintSupport)
include("${CMAKE_CURRENT_LIST_DIR}/qyrTargets.cmake")
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/qyrConfig.cmake.in
  ${CMAKE_BINARY_DIR}/qyrConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qyr)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qyrConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/qyrConfig.cmake ${CMAKE_BINARY_DIR}/qyrConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qyr)

# The declared public headers, relative to include/qyr: the install check compares the
# installed tree with this list.
get_property(_public_headers GLOBAL PROPERTY QYR_PUBLIC_HEADERS)
set(_declared)
foreach(_h ${_public_headers})
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_h})
  list(APPEND _declared ${_rel})
endforeach()
list(SORT _declared)
list(JOIN _declared "\n" _declared)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qyr_public_headers.txt CONTENT "${_declared}\n")
