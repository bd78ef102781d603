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
