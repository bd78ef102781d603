# Precompiled headers: the standard, Qt and test-framework headers that most units of a
# target include are parsed once per target instead of once per unit.  Only headers of
# other projects go in, so a change of our own headers never rebuilds a precompiled one.
# -DQYR_PCH=OFF compiles every unit on its own (a unit that forgets an #include is then
# caught; the headers-alone check catches it for public headers in any case).
option(QYR_PCH "Precompile the standard, Qt and test headers the units share" ON)

set(QYR_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory>
    <string> <string_view> <vector>)
set(QYR_PCH_QT <QApplication> <QImage> <QPainter> <QString> <QWidget>)
set(QYR_PCH_TEST <gtest/gtest.h> <QTest>)

# qyr_precompile(<target> [QT] [TEST]): the standard headers, with QT also Qt's widget
# headers, with TEST also the test framework's.  qyr_precompile(<target> REUSE_FROM <other>):
# the precompiled header of <other>, whose units have the same compile options.
function(qyr_precompile target)
  if(NOT QYR_PCH)
    return()
  endif()
  cmake_parse_arguments(P "QT;TEST" "REUSE_FROM" "" ${ARGN})
  if(P_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
    return()
  endif()
  set(_headers ${QYR_PCH_STD})
  if(P_QT OR P_TEST)
    list(APPEND _headers ${QYR_PCH_QT})
  endif()
  if(P_TEST)
    list(APPEND _headers ${QYR_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
