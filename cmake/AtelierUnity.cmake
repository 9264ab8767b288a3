# Unity batches: the .cpp files of a target compile in batches of a few files each, one translation unit
# per batch. Most of a compile went on the headers the files of a folder share; a batch reads them once.
#
# Batches are made per folder, in the sorted order of the folder's files, so a file added to a folder
# changes only the batches of that folder, and each batch's file is the same text at any clone path
# (the files are included by paths relative to the batch file, not CMake's absolute ones), which the
# compiler cache needs to serve a clone elsewhere.
#
# Files of a batch share one translation unit: helpers in their anonymous namespaces, file-level `using`
# declarations and macros meet those of the files before them in the batch. A clash shows as an error
# (redefinition, ambiguous call) in <build>/<folder>/unity/<target>_<folder>_<n>.cpp naming both files:
# rename the helper locally, or mark the file SKIP_UNITY_BUILD_INCLUSION (set_source_files_properties
# in the CMakeLists.txt of its target, with a one-line reason) and it compiles alone. A file with
# compile definitions or options of its own compiles alone as well. Size 1 compiles every file alone.
function(atelier_unity_batches target size)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(groups "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    # Generated files (in the build tree) may not exist yet when a batch is compiled.
    file(RELATIVE_PATH from_source ${source_dir} ${path})
    if(from_source MATCHES "^\\.\\./")
      continue()
    endif()
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(definitions OR options OR alone)
      continue()
    endif()
    get_filename_component(subfolder ${from_source} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${target}_${subfolder}" group)
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(files_${group} "")
    endif()
    list(APPEND files_${group} ${path})
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  foreach(group ${groups})
    set(index 0)
    set(count 0)
    set(text "")
    list(LENGTH files_${group} total)
    foreach(path ${files_${group}})
      file(RELATIVE_PATH relative ${folder} ${path})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR left "${total} - ${index} * ${size} - ${count}")
      if(count EQUAL size OR left EQUAL 0)
        file(CONFIGURE OUTPUT ${folder}/${group}_${index}.cpp
          CONTENT "// Made by cmake/AtelierUnity.cmake: files compiled as one unit.\n${text}")
        target_sources(${target} PRIVATE ${folder}/${group}_${index}.cpp)
        math(EXPR index "${index} + 1")
        set(count 0)
        set(text "")
      endif()
    endforeach()
  endforeach()
endfunction()

# Batches for a target once its whole folder is read, so that the files marked to compile alone below the
# call are known; GCC's warning of a class with a member of an anonymous namespace's type means a header's
# fault in an included file, not in a batch.
function(atelier_unity_build target size)
  if(size GREATER 1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL atelier_unity_batches [[${target}]] [[${size}]])")
  endif()
endfunction()
