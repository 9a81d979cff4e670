# The game library and the compile settings every build of SPINWORD shares:
# the native build, the fuzzers' and the browser's.

# The warnings every build compiles with, as errors when `werror` is true
# (CI): for the targets of the calling folder and below.
macro(spinword_compile_settings werror)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
  # GCC 12 reports a false -Wrestrict inside std::string's operator+ (a literal
  # joined to a temporary string), and a false -Wmaybe-uninitialized in the
  # destructor of a disengaged std::optional holding a string, once it inlines
  # at -O2; later releases do not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
  endif()
  if(${werror})
    add_compile_options(-Werror)
  endif()
endmacro()

# The game: the machine it runs on, its data files, the program's state,
# the screens, the loop that runs them, the key scripts and recordings
# (their reading, writing and replay) and the rooms' wire format and seat
# rule, which the frontends share; no frontend.
# `font` is the generated font's source. COMPILE_OPTIONS and LINK_OPTIONS go
# to the library and to whatever links it (the fuzzers' instrumentation, the
# browser's exceptions).
#   spinword_game_library(TARGET ROOT FONT [COMPILE_OPTIONS ...] [LINK_OPTIONS ...])
function(spinword_game_library target root font)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "COMPILE_OPTIONS;LINK_OPTIONS")
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/src/machine/*.cpp
    ${root}/src/data/*.cpp
    ${root}/src/program/*.cpp
    ${root}/src/puzzle_tools/*.cpp
    ${root}/src/screens/*/*.cpp
    ${root}/src/loop/*.cpp
    ${root}/src/recording/*.cpp
    ${root}/src/remote/*.cpp)
  add_library(${target} STATIC ${sources} ${font})
  target_include_directories(${target} PUBLIC ${root}/src)
  target_compile_definitions(${target} PUBLIC SPINWORD_VERSION="${PROJECT_VERSION}")
  if(arg_COMPILE_OPTIONS)
    target_compile_options(${target} PUBLIC ${arg_COMPILE_OPTIONS})
  endif()
  if(arg_LINK_OPTIONS)
    target_link_options(${target} PUBLIC ${arg_LINK_OPTIONS})
  endif()
endfunction()
