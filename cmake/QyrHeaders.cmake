# The public headers of every library, by folder: these and only these are installed under
# include/qyr/<folder>/ and compiled alone by the test build.  A header that programs are
# not to see goes to <folder>/internal/ (used by the sources of its own library) or to
# internal/ at the top of the tree (helpers several libraries share); neither is installed.
# qyr_public_headers() stops the configuration when a header directly in a library's
# folder is missing from its list, or a listed one does not exist.

set(QYR_HEADERS_platform
  Classes.h Clipbrd.h ComCtrls.h Controls.h DateWindow.h Desktop.h Dialogs.h Export.h ExtCtrls.h
  Forms.h Graphics.h Grids.h ImgList.h Menus.h NumberText.h Printers.h QtControls.h QtGraphics.h
  Rollback.h Services.h StdCtrls.h SysUtils.h TextFile.h TreeView.h Types.h Variants.h Watchers.h)
set(QYR_HEADERS_base
  QYR_cpuid.h QYR_dstruct.h QYR_filesys.h QYR_guards.h QYR_htmlsupport.h QYR_qyrbase.h QYR_qyrcolors.h
  QYR_streams.h QYR_stringl.h QYR_univconst.h)
set(QYR_HEADERS_math
  QYR_complex.h QYR_datatable.h QYR_dorwin.h QYR_fourier.h QYR_kohonen.h QYR_math1.h
  QYR_math2.h QYR_matrix.h QYR_statis.h QYR_vector.h QYR_wavelet.h)
set(QYR_HEADERS_gui
  QYR_Colsel.h QYR_FolderTree.h QYR_Meter.h QYR_MiniCal.h QYR_NumIO.h QYR_NumIO_2.h
  QYR_NumLab.h QYR_ProgBar.h QYR_RasterLab.h QYR_RotLab.h QYR_Thumbnails.h QYR_gradfl.h
  QYR_marksel.h QYR_ntabed.h QYR_onoffbut.h QYR_picres.h QYR_replist.h QYR_repsbut.h
  QYR_sevenseg.h)
set(QYR_HEADERS_geo
  QYR_GeoDB.h QYR_geoatlas.h QYR_geobasics.h QYR_geomap.h)
set(QYR_HEADERS_chem
  QYR_CData.h QYR_ChemGrph.h QYR_cform.h QYR_cform_types.h QYR_cstruct.h)
set(QYR_HEADERS_chart
  QYR_ColorScale.h QYR_Scale.h QYR_boxplot.h QYR_urllab.h QYR_vexa.h QYR_vexa_contour.h
  QYR_vexa_smith.h)
set(QYR_HEADERS_plot3d
  QYR_Rot3D.h QYR_plot3d.h)

# qyr_public_headers(<folder> <out-var>): the full paths of the folder's public headers,
# after checking the folder against its list.  Also records them for the headers-alone
# build and the install check (global property QYR_PUBLIC_HEADERS).
function(qyr_public_headers folder out)
  if(NOT DEFINED QYR_HEADERS_${folder})
    message(FATAL_ERROR "cmake/QyrHeaders.cmake lists no public headers for ${folder}/")
  endif()
  set(_listed ${QYR_HEADERS_${folder}})
  file(GLOB _present CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(_unlisted ${_present})
  list(REMOVE_ITEM _unlisted ${_listed})
  set(_missing ${_listed})
  list(REMOVE_ITEM _missing ${_present})
  if(_unlisted)
    list(JOIN _unlisted ", " _unlisted)
    message(FATAL_ERROR "${folder}/: ${_unlisted} neither listed public nor private.  Add a public "
      "header to QYR_HEADERS_${folder} in cmake/QyrHeaders.cmake; move a private one to "
      "${folder}/internal/ (or internal/ when several libraries share it).")
  endif()
  if(_missing)
    list(JOIN _missing ", " _missing)
    message(FATAL_ERROR "QYR_HEADERS_${folder} in cmake/QyrHeaders.cmake lists ${_missing}, "
      "which ${folder}/ does not hold.")
  endif()
  list(TRANSFORM _listed PREPEND ${CMAKE_SOURCE_DIR}/${folder}/)
  set_property(GLOBAL APPEND PROPERTY QYR_PUBLIC_HEADERS ${_listed})
  install(FILES ${_listed} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qyr/${folder})
  set(${out} ${_listed} PARENT_SCOPE)
endfunction()

# qyr_pkgconfig(<target> <folder> <description> DEPENDS <libs...>): `cmake --install`
# writes lib/pkgconfig/<target>.pc.  Its prefix is taken from the file's own folder
# (${pcfiledir}), so an installed tree can be moved as a whole; only a library folder given
# as an absolute path makes the prefix the one given to the install.
function(qyr_pkgconfig target folder description)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  set(_requires)
  foreach(_dep ${P_DEPENDS})
    string(REGEX REPLACE "^Qt6::" "Qt6" _dep ${_dep})
    list(APPEND _requires ${_dep})
  endforeach()
  list(JOIN _requires " " _requires)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(_prefix "@QYR_PC_PREFIX@")
  else()
    # One step up for pkgconfig/ and one for each folder of the library folder.
    set(_prefix "\${pcfiledir}/..")
    string(REPLACE "/" ";" _steps "${CMAKE_INSTALL_LIBDIR}")
    foreach(_step ${_steps})
      if(NOT _step STREQUAL "" AND NOT _step STREQUAL ".")
        string(APPEND _prefix "/..")
      endif()
    endforeach()
  endif()
  set(_pc ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc.in)
  file(WRITE ${_pc}
    "prefix=${_prefix}\n"
    "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
    "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n"
    "\n"
    "Name: ${target}\n"
    "Description: ${description} (${folder}/)\n"
    "Version: ${PROJECT_VERSION}\n"
    "Requires: ${_requires}\n"
    "Libs: -L\${libdir} -l${target}\n"
    "Cflags: -I\${includedir}/qyr\n")
  # Written first into a folder of its own for each prefix, so that installs into two
  # prefixes at once (the install tests) do not write over each other's file.
  install(CODE "
    set(QYR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 _qyr_prefix_id \"\${CMAKE_INSTALL_PREFIX}\")
    set(_qyr_pc \"${CMAKE_BINARY_DIR}/pkgconfig/install/\${_qyr_prefix_id}/${target}.pc\")
    configure_file(\"${_pc}\" \"\${_qyr_pc}\" @ONLY)
    file(INSTALL \"\${_qyr_pc}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")")
endfunction()
