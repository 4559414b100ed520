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
target_compile_definitions(mazesimlib PRIVATE MAZECHASE_VERSION="${PROJECT_VERSION}")

# mazesim for node: real files (NODERAWFS) with node's own file mode mask,
# the module compiled before main runs (without it the glue fetches the .wasm
# as a URL and fails), the exit status passed on.
add_executable(mazesim tools/mazesim.cpp web/node_umask.cpp)
target_link_libraries(mazesim PRIVATE mazesimlib mazegame)
set_target_properties(mazesim PROPERTIES SUFFIX ".js")
# The run goes on a worker thread beside the main one, which acts on signals
# and keeps pipes and a closed standard output as the native build sees them
# (web/node_run.js).
target_link_options(mazesim PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 --pre-js ${CMAKE_SOURCE_DIR}/web/node_run.js)
set_property(TARGET mazesim APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node_run.js)

# The icon writer for node, run at build time: the page's icons are the
# desktop's, the player's sprite.
add_executable(mazeicon tools/icon/mazeicon.cpp web/node_umask.cpp)
target_link_libraries(mazeicon PRIVATE mazegame)
set_target_properties(mazeicon PROPERTIES SUFFIX ".js")
target_link_options(mazeicon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
set(WEB_ICON_SIZES 48 96 180 192 512)
# emcmake's emulator line carries node flags that a newer node refuses; the
# tool runs on the plain node.
find_program(NODE NAMES node nodejs REQUIRED)

# A page of ours, index.html with PROGRAM built as DIR/mazechase.js beside it,
# the licences of the fonts the compiled-in glyphs come from, the web app
# manifest with its icons, and sw.js, the offline copy. index.html and sw.js
# carry the version of the site's files (cmake/web-site.cmake).
file(GLOB FONT_LICENSES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/font-licenses/*)
function(web_page program dir)
  set_target_properties(${program} PROPERTIES OUTPUT_NAME mazechase SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${program} PRIVATE mazegame)
  # EXIT_RUNTIME: a main that returns (a bad address argument) reaches the page's onExit.
  target_link_options(${program} PRIVATE -sENVIRONMENT=web -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  # The page reads and writes the game's records in its file system (FS).
  target_link_options(${program} PRIVATE -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS)
  set(icons "")
  foreach(size ${WEB_ICON_SIZES})
    add_custom_command(OUTPUT ${dir}/icons/mazechase-${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/icons
      COMMAND ${NODE} $<TARGET_FILE:mazeicon> ${dir}/icons/mazechase-${size}.png ${size}
      DEPENDS mazeicon VERBATIM)
    list(APPEND icons ${dir}/icons/mazechase-${size}.png)
  endforeach()
  # What a browser asks for beside a page with no icon of its own (the font
  # licences): the 48-pixel PNG, which browsers read under this name too.
  add_custom_command(OUTPUT ${dir}/favicon.ico
    COMMAND ${NODE} $<TARGET_FILE:mazeicon> ${dir}/favicon.ico 48
    DEPENDS mazeicon VERBATIM)
  list(APPEND icons ${dir}/favicon.ico)
  set(web ${CMAKE_SOURCE_DIR}/web)
  add_custom_command(OUTPUT ${dir}/index.html ${dir}/sw.js ${dir}/mazechase.webmanifest
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/font-licenses
    COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENSES} ${dir}/font-licenses
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/mazechase.webmanifest ${dir}/mazechase.webmanifest
    COMMAND ${CMAKE_COMMAND} -DSITE=${dir} -DWEB=${web} -P ${CMAKE_SOURCE_DIR}/cmake/web-site.cmake
    DEPENDS ${program} ${icons} ${web}/index.html ${web}/sw.js ${web}/mazechase.webmanifest ${FONT_LICENSES}
      ${CMAKE_SOURCE_DIR}/cmake/web-site.cmake
    VERBATIM)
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
