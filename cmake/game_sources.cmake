# The game library's sources, by layer, for the native build and the browser
# build alike: the machine it runs on, its data files, the program's state,
# the puzzle-file tools, the screens, the loop that runs them, and the key
# scripts and recordings (their reading, writing and replay) that the
# frontends share. No frontend is among them.
#   spinword_game_sources(OUT_VARIABLE ROOT)
function(spinword_game_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/src/machine/*.cpp
    ${root}/src/data/*.cpp
    ${root}/src/program/*.cpp
    ${root}/src/puzzle_tools/*.cpp
    ${root}/src/screens/*/*.cpp
    ${root}/src/loop/*.cpp
    ${root}/src/recording/*.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
