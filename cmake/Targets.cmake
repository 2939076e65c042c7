# Shared set-up of every target: warnings, the generated settings header and the Qt
# precompiled headers.
set(VANTREL_PCH_HEADERS
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QList> <QHash> <QMap>
  <QJsonDocument> <QJsonObject> <QJsonArray> <QJsonValue> <QDateTime> <QUrl> <QUrlQuery>
  <QTimer> <QPointer> <QDebug>
  <memory> <optional> <functional> <vector> <chrono>)
# Most of the app's sources are screens: the widget and coroutine headers nearly all of them read.
set(VANTREL_WIDGET_PCH_HEADERS ${VANTREL_PCH_HEADERS}
  <QCoroTask> <QWidget> <QLabel> <QPushButton> <QToolButton> <QFrame> <QScrollArea>
  <QVBoxLayout> <QHBoxLayout> <QPainter> <QPainterPath> <QColor> <QMouseEvent>
  <algorithm> <cmath>)
# And the tests: the test frameworks on top.
set(VANTREL_TEST_PCH_HEADERS ${VANTREL_WIDGET_PCH_HEADERS}
  <gtest/gtest.h> <QTest> <QSignalSpy> <QApplication> <QLineEdit> <QTemporaryDir> <QFile>
  <QDir> <QFileInfo>)

function(vantrel_compile_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    QT_USE_QSTRINGBUILDER QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)
endfunction()

# Tests run the app's and the backend's optimised code; their own sources are mostly template
# and coroutine glue, which costs more to optimise than it would ever save at run time.
set(VANTREL_TEST_OPTIMISATION -O0)

# Each header is compiled once, by a target of its own, and the targets of its kind reuse it: all
# of them compile position-independent code with the same settings, and the definitions that
# differ between them are none the headers read (else GCC says so under -Winvalid-pch and parses
# them). An object library needs a source: an empty one, rewritten only when its text changes.
function(vantrel_pch_owner name headers)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/${name}.cpp CONTENT "// Owner of a shared precompiled header.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  vantrel_compile_settings(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

vantrel_pch_owner(vantrel_pch "${VANTREL_PCH_HEADERS}" Qt6::Core)
vantrel_pch_owner(vantrel_widget_pch "${VANTREL_WIDGET_PCH_HEADERS}"
  Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core)
# vantrel_test_pch is made in tests/, where the test frameworks are found.

# moc reads every header it can reach through its include paths, and AUTOMOC hands it the
# compiler's own folders as well. The standard library declares nothing moc acts on, yet reading it
# is half of moc's time; the Qt folders stay, since their metatype declarations shape the output.
get_target_property(VANTREL_QT_MOC Qt6::moc IMPORTED_LOCATION)
set(VANTREL_MOC_SKIPPED_INCLUDES)
foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  string(APPEND VANTREL_MOC_SKIPPED_INCLUDES " '-I${dir}'")
endforeach()
set(VANTREL_MOC ${CMAKE_BINARY_DIR}/generated/moc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.in ${VANTREL_MOC} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Each target compiles its sources in batches, one compiler run per batch: the precompiled header,
# and the inline functions and templates that every source instantiates, are then paid once per
# batch rather than once per file. Tests are unoptimised, so their batches can be larger.
option(VANTREL_UNITY_BUILD "Compile each target's sources in batches" ON)
set(VANTREL_UNITY_BATCH 8 CACHE STRING "Sources per compiler run of the app, the backend and the host (1: one run per source)")
set(VANTREL_TEST_UNITY_BATCH 16 CACHE STRING "Sources per compiler run of the tests (1: one run per source)")

# Batches are cut per top folder of the target (a feature of the app, a part of the backend), so
# a file added or removed reshuffles only its own folder's batches and the file-local names of
# unrelated features never meet in one compiler run.
function(vantrel_group_unity_sources target batch)
  get_target_property(sources ${target} SOURCES)
  get_target_property(root ${target} SOURCE_DIR)
  list(SORT sources)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${root} OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${root} OUTPUT_VARIABLE relative)
    set(folder root)
    if(relative MATCHES "^([^/]+)/")
      set(folder ${CMAKE_MATCH_1})
    endif()
    if(NOT DEFINED count_${folder})
      set(count_${folder} 0)
    endif()
    math(EXPR chunk "${count_${folder}} / ${batch}")
    math(EXPR count_${folder} "${count_${folder}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${target}_${folder}_${chunk}")
  endforeach()
endfunction()

# KIND picks the header: CORE (the default) for the backend, the host and small modules,
# WIDGETS for the app, TESTS for test code, which is also built without optimisation.
function(vantrel_setup_target target)
  set(kind CORE)
  if(ARGC GREATER 1)
    set(kind ${ARGV1})
  endif()
  vantrel_compile_settings(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${VANTREL_MOC})
  if(VANTREL_UNITY_BUILD)
    set(batch ${VANTREL_UNITY_BATCH})
    if(kind STREQUAL "TESTS")
      set(batch ${VANTREL_TEST_UNITY_BATCH})
    endif()
    if(batch GREATER 1)
      vantrel_group_unity_sources(${target} ${batch})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      # A batch includes its sources, so GCC takes each for a header and warns about every test
      # whose fixture sits in an anonymous namespace; in a source of its own that is fine.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(kind STREQUAL "WIDGETS")
    target_precompile_headers(${target} REUSE_FROM vantrel_widget_pch)
  elseif(kind STREQUAL "TESTS")
    target_compile_options(${target} PRIVATE ${VANTREL_TEST_OPTIMISATION})
    target_precompile_headers(${target} REUSE_FROM vantrel_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM vantrel_pch)
  endif()
endfunction()

# Sources of a folder, gathered so that new files need no list edits.
function(vantrel_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
