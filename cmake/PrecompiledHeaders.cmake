# Precompiled headers: the Qt (and, for the tests, GoogleTest) headers that nearly every file of
# the bigger targets includes, parsed once instead of once per file. Targets of one kind share one
# precompiled header (REUSE_FROM): their Qt modules and compile options are the same.
option(WS_PRECOMPILE_HEADERS "Precompile the common Qt and GoogleTest headers" ON)

set(WS_PCH_WIDGETS
  <algorithm> <functional> <memory> <optional> <vector>
  <QApplication> <QColor> <QEvent> <QImage> <QMouseEvent> <QObject> <QPainter> <QPointer> <QString>
  <QTimer> <QWidget>)
set(WS_PCH_TESTS ${WS_PCH_WIDGETS} <gtest/gtest.h> <QDir> <QFile> <QJsonDocument> <QJsonObject> <QTest>)

# ws_precompile(<target> <header set> [REUSE_FROM <owner>]): the target's files start from the
# set (WIDGETS or TESTS), precompiled for it, or taken from the owner that has precompiled it.
function(ws_precompile target set)
  if(NOT WS_PRECOMPILE_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "REUSE_FROM" "" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${WS_PCH_${set}})
  endif()
endfunction()

# ccache caches compilations with a precompiled header only when it may take the header's macros
# and time stamps as they are.
if(WS_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
