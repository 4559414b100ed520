# web.cmake -- the browser build (emcmake): the game as site/mazechase.js and .wasm beside our page, and mazesim for node
#
# Included by CMakeLists.txt when the compiler is emscripten's. The game and
# the headless runner are the same sources as on Linux (text from the
# compiled-in glyphs, PNG files from the kit's own encoder); only the window
# is the web backend.

add_library(mazegame STATIC ${GAME_SOURCES})
target_include_directories(mazegame PUBLIC src)

file(GLOB WEB_SIM_SOURCES CONFIGURE_DEPENDS tools/*.cpp)
list(FILTER WEB_SIM_SOURCES EXCLUDE REGEX "/tools/mazesim\\.cpp$")
add_library(mazesimlib STATIC ${WEB_SIM_SOURCES})
target_include_directories(mazesimlib PUBLIC tools)
target_link_libraries(mazesimlib PUBLIC mazegame)

# mazesim for node: real files (NODERAWFS) with node's own file mode mask,
# the module compiled before main runs (without it the glue fetches the .wasm
# as a URL and fails), the exit status passed on.
add_executable(mazesim tools/mazesim.cpp web/node_umask.cpp)
target_link_libraries(mazesim PRIVATE mazesimlib mazegame)
set_target_properties(mazesim PROPERTIES SUFFIX ".js")
target_link_options(mazesim PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

# A page of ours, index.html with PROGRAM built as DIR/mazechase.js beside it
# and the licences of the fonts the compiled-in glyphs come from.
file(GLOB FONT_LICENSES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/font-licenses/*)
function(web_page program dir)
  set_target_properties(${program} PROPERTIES OUTPUT_NAME mazechase SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${program} PRIVATE mazegame)
  # EXIT_RUNTIME: a main that returns (a bad address argument) reaches the page's onExit.
  target_link_options(${program} PRIVATE -sENVIRONMENT=web -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  add_custom_command(OUTPUT ${dir}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${dir}/index.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/font-licenses
    COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENSES} ${dir}/font-licenses
    DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${FONT_LICENSES} VERBATIM)
  add_custom_target(${program}_page ALL DEPENDS ${dir}/index.html)
endfunction()

# The game for the page: the game's own loop, suspended at each sleep
# (Asyncify) so that the browser paints and delivers keys; its arguments come
# from the page (Module.arguments).
add_executable(mazechase src/loop/mazechase_main.cpp src/kit/web_window.cpp)
target_compile_definitions(mazechase PRIVATE MAZECHASE_VERSION="${PROJECT_VERSION}")
web_page(mazechase ${CMAKE_BINARY_DIR}/site)

# The kit's window probe (it echoes every key code it reads) on the same page,
# for the web test's keyboard cases: build-web/probe/ is a site of its own.
add_executable(kit_window_probe tests/kit_window_probe.cpp src/kit/web_window.cpp)
web_page(kit_window_probe ${CMAKE_BINARY_DIR}/probe)
