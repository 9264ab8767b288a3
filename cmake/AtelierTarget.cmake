# Common settings of every target: warnings, include root, precompiled standard and Qt headers.
set(ATELIER_PCH_HEADERS
  <QString> <QByteArray> <QList> <QStringList> <QObject> <QVariant> <QMetaType>
  <cstdint> <memory> <vector> <functional> <algorithm> <string>)

# Programs with the same extra headers and the same libraries share one precompiled header: each one
# is ~170 MB in a debug build, and one per test and replay program filled the disk of a clean build.
# The libraries bring the definitions, which must match for the compiler to use a shared one; call this
# after linking them, and give a program's own definitions to its sources.
function(atelier_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  string(MAKE_C_IDENTIFIER "pch_${ARGN}_${libraries}" key)
  get_property(owner GLOBAL PROPERTY ATELIER_${key})
  get_target_property(type ${target} TYPE)
  if(owner AND NOT type STREQUAL "STATIC_LIBRARY")
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ATELIER_PCH_HEADERS} ${ARGN})
    if(NOT owner AND NOT type STREQUAL "STATIC_LIBRARY")
      set_property(GLOBAL PROPERTY ATELIER_${key} ${target})
    endif()
  endif()
endfunction()
