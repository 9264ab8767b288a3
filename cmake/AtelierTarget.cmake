# Common settings of every target: warnings, include root, definitions.
# No precompiled header: the compiler cache hashed the 120-170 MB header on every compile (about 2.6 CPU
# seconds each, hit or miss) and missed whenever the build folder's path changed, which cost more than
# parsing the headers saved.
function(atelier_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
