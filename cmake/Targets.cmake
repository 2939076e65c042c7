# Shared set-up of every target: warnings, the generated settings header and the Qt
# precompiled header.
set(VANTREL_PCH_HEADERS
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QList> <QHash> <QMap>
  <QJsonDocument> <QJsonObject> <QJsonArray> <QJsonValue> <QDateTime> <QUrl> <QUrlQuery>
  <QTimer> <QPointer> <QDebug>
  <memory> <optional> <functional> <vector> <chrono>)

function(vantrel_compile_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    QT_USE_QSTRINGBUILDER QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)
endfunction()

# The header is compiled once, by a target of its own, and every other target reuses it: all of
# them compile position-independent code with the settings above, and the definitions that differ
# between them are none the headers read (else GCC says so under -Winvalid-pch and parses them).
# An object library needs a source: an empty one, rewritten only when its text changes.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/vantrel_pch.cpp CONTENT "// Owner of the shared precompiled header.\n")
add_library(vantrel_pch OBJECT ${CMAKE_BINARY_DIR}/generated/vantrel_pch.cpp)
vantrel_compile_settings(vantrel_pch)
set_target_properties(vantrel_pch PROPERTIES AUTOMOC OFF)
target_link_libraries(vantrel_pch PRIVATE Qt6::Core)
target_precompile_headers(vantrel_pch PRIVATE ${VANTREL_PCH_HEADERS})

function(vantrel_setup_target target)
  vantrel_compile_settings(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_precompile_headers(${target} REUSE_FROM vantrel_pch)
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
