# The game library's sources, by layer, for the native build and the browser
# build alike: the machine it runs on, its data files, the program's state,
# the screens, the loop that runs them, the key scripts and recordings
# (their reading, writing and replay) and the rooms' wire format and seat
# rule, which the frontends share. No frontend is among them.
#   spinword_game_sources(OUT_VARIABLE ROOT)
function(spinword_game_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/src/machine/*.cpp
    ${root}/src/data/*.cpp
    ${root}/src/program/*.cpp
    ${root}/src/screens/*/*.cpp
    ${root}/src/loop/*.cpp
    ${root}/src/recording/*.cpp
    ${root}/src/remote/*.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
