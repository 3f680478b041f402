# Precompiled headers: the standard library, Qt and JSON headers that nearly every file includes, compiled
# once per library instead of once per file (about a third of a clean build's compile time).
#
# A library compiles its own. Test programs are one or two files each, so they share one per side through
# REUSE_FROM. GCC takes a shared header only in a file that defines every macro the header was made with,
# alike, and no other macro the header's files test: the carrier that makes it defines as little as it can
# (its users may define more), and headers that test a macro the users define differently (QtTest's
# QT_TESTCASE_BUILDDIR) stay out. A mismatch is an -Winvalid-pch warning, an error in CI.
option(LUMIQUILL_PRECOMPILE_HEADERS "Precompile the common standard library, Qt and JSON headers" ON)

set(lumiquill_pch_std <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
                      <string_view> <utility> <vector>)
set(lumiquill_pch_json <nlohmann/json.hpp>)
set(lumiquill_pch_gtest <gtest/gtest.h>)
set(lumiquill_pch_qt_core <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList>
                          <QTimer> <QUrl> <QVariant>)
set(lumiquill_pch_qt_widgets ${lumiquill_pch_qt_core} <QApplication> <QHBoxLayout> <QKeyEvent> <QLabel> <QPainter>
                             <QScrollArea> <QVBoxLayout> <QWidget>)

# lumiquill_precompile(<target> <header sets...>): <target> compiles the named sets (std, json, qt_core,
# qt_widgets, gtest) once for its own files.
function(lumiquill_precompile target)
  if(NOT LUMIQUILL_PRECOMPILE_HEADERS)
    return()
  endif()
  set(headers)
  foreach(set IN LISTS ARGN)
    list(APPEND headers ${lumiquill_pch_${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# lumiquill_share_precompiled(<carrier> <targets...>): the targets use <carrier>'s precompiled headers.
function(lumiquill_share_precompiled carrier)
  if(NOT LUMIQUILL_PRECOMPILE_HEADERS)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM ${carrier})
  endforeach()
endfunction()
