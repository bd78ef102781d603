#----------------------------------------------------------------
# Generated CMake target import file for configuration "Release".
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "qyr::qyr_platform" for configuration "Release"
set_property(TARGET qyr::qyr_platform APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(qyr::qyr_platform PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libqyr_platform.so.1.0.0"
  IMPORTED_SONAME_RELEASE "libqyr_platform.so.1"
  )

list(APPEND _cmake_import_check_targets qyr::qyr_platform )
list(APPEND _cmake_import_check_files_for_qyr::qyr_platform "${_IMPORT_PREFIX}/lib/libqyr_platform.so.1.0.0" )

# Import target "qyr::tarnel_rt" for configuration "Release"
set_property(TARGET qyr::tarnel_rt APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(qyr::tarnel_rt PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libtarnel_rt.so.1.0.0"
  IMPORTED_SONAME_RELEASE "libtarnel_rt.so.1"
  )

list(APPEND _cmake_import_check_targets qyr::tarnel_rt )
list(APPEND _cmake_import_check_files_for_qyr::tarnel_rt "${_IMPORT_PREFIX}/lib/libtarnel_rt.so.1.0.0" )

# Import target "qyr::ferrix_rt" for configuration "Release"
set_property(TARGET qyr::ferrix_rt APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(qyr::ferrix_rt PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libferrix_rt.so.1.0.0"
  IMPORTED_SONAME_RELEASE "libferrix_rt.so.1"
  )

list(APPEND _cmake_import_check_targets qyr::ferrix_rt )
list(APPEND _cmake_import_check_files_for_qyr::ferrix_rt "${_IMPORT_PREFIX}/lib/libferrix_rt.so.1.0.0" )

# Import target "qyr::vostel_rt" for configuration "Release"
set_property(TARGET qyr::vostel_rt APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(qyr::vostel_rt PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libvostel_rt.so.1.0.0"
  IMPORTED_SONAME_RELEASE "libvostel_rt.so.1"
  )

list(APPEND _cmake_import_check_targets qyr::vostel_rt )
list(APPEND _cmake_import_check_files_for_qyr::vostel_rt "${_IMPORT_PREFIX}/lib/libvostel_rt.so.1.0.0" )

# Import target "qyr::lumbra_rt" for configuration "Release"
set_property(TARGET qyr::lumbra_rt APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(qyr::lumbra_rt PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/liblumbra_rt.so.1.0.0"
  IMPORTED_SONAME_RELEASE "liblumbra_rt.so.1"
  )

list(APPEND _cmake_import_check_targets qyr::lumbra_rt )
list(APPEND _cmake_import_check_files_for_qyr::lumbra_rt "${_IMPORT_PREFIX}/lib/liblumbra_rt.so.1.0.0" )

# Import target "qyr::pellow_rt" for configuration "Release"
set_property(TARGET qyr::pellow_rt APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(qyr::pellow_rt PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libpellow_rt.so.1.0.0"
  IMPORTED_SONAME_RELEASE "libpellow_rt.so.1"
  )

list(APPEND _cmake_import_check_targets qyr::pellow_rt )
list(APPEND _cmake_import_check_files_for_qyr::pellow_rt "${_IMPORT_PREFIX}/lib/libpellow_rt.so.1.0.0" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
