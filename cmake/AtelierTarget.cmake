# Common settings of every target: warnings, include root, precompiled standard and Qt headers.
set(ATELIER_PCH_HEADERS
  <QString> <QByteArray> <QList> <QStringList> <QObject> <QVariant> <QMetaType>
  <cstdint> <memory> <vector> <functional> <algorithm> <string>)

# Programs with the same extra headers and the same libraries share one precompiled header: each one
# is ~100 MB in a debug build. The libraries bring the definitions, which must match for the compiler
# to use a shared one; call this after linking them, and give a program's own definitions to its sources.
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
    atelier_pch_checksum(${target} "${ARGN}")
  endif()
endfunction()

# The compiler cache hashes a file named <header>.gch.sum in place of the precompiled header itself
# (pch_external_checksum; .pch.sum for clang): hashing the ~100 MB header cost seconds on every compile. The checksum names
# what the header is made from (compiler, build type, Qt, GoogleTest, the headers), so a change of any
# of them misses the cache; the file's path is the same in every clone, so a fresh clone hits.
function(atelier_pch_checksum target extra)
  if(NOT CCACHE_PROGRAM)
    return()
  endif()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(text "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_BUILD_TYPE}\n")
  string(APPEND text "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}\n")
  string(APPEND text "Qt ${Qt6_VERSION} GTest ${GTest_VERSION}\n${ATELIER_PCH_HEADERS} ${extra}\n")
  string(SHA256 sum "${text}")
  set(suffix gch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(suffix pch)
  endif()
  file(WRITE ${binary_dir}/CMakeFiles/${target}.dir/cmake_pch.hxx.${suffix}.sum "${sum}\n")
endfunction()
