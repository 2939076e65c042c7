# Shared set-up of every target: warnings, the generated settings header and the Qt
# precompiled header.
set(VANTREL_PCH_HEADERS
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QList> <QHash> <QMap>
  <QJsonDocument> <QJsonObject> <QJsonArray> <QJsonValue> <QDateTime> <QUrl> <QUrlQuery>
  <QTimer> <QPointer> <QDebug>
  <memory> <optional> <functional> <vector> <chrono>)

function(vantrel_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    QT_USE_QSTRINGBUILDER QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_precompile_headers(${target} PRIVATE ${VANTREL_PCH_HEADERS})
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
