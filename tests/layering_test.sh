#!/usr/bin/env bash
# layering_test.sh -- the tree keeps the include rules of scripts/check-layers, and the check catches each break
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=$root/scripts/check-layers
fail=0

if ! out=$("$check" "$root"); then
    echo "$out" >&2
    echo "layering_test: the tree breaks a layering rule" >&2
    fail=1
fi

# Each case: a file, the include it holds, and the rule the check must name
# ("" when the include is allowed). Every case runs in a tree of its own.
cases=(
    'src/world/grid.cpp'         '#include "render/frame.h"'  'world/ includes nothing'
    'src/world/grid.h'           '#include "loop/game.h"'     'world/ includes nothing'
    'src/render/scene.cpp'       '#include "rules/effects.h"' 'render/ includes nothing'
    'src/render/scene.cpp'       '#include "world/maze.h"'    ''
    'src/rules/step.cpp'         '#include "loop/game.h"'     'rules/ includes no loop/'
    'src/rules/step.cpp'         '#include "render/frame.h"'  'rules/ includes no loop/ or render/'
    'src/rules/step.cpp'         '#include "rules/presenter.h"' ''
    'src/rules/step.cpp'         '    kit::Sleep(8);'          'rules/ call the kit only for kit::clock'
    'src/rules/step.cpp'         '    kit::putimage(0, 0, b);' 'rules/ call the kit only for kit::clock'
    'src/rules/step.cpp'         '    kit::randDraws();'       'rules/ call the kit only for kit::clock'
    'src/rules/step.cpp'         '    t = kit::clock() + kit::rand() % 5;' ''
    'src/kit/raster2.cpp'        '#include "world/maze.h"'    'kit/ includes no game header'
    'src/render/panel2.cpp'      '#include <SDL.h>'           'SDL is included only'
    'tools/viewer.cpp'           '  #  include "SDL_video.h"' 'SDL is included only'
    'src/kit/sdl_window.cpp'     '#include <SDL.h>'           ''
    'src/kit/surface.cpp'        '#include <windows.h>'       'a platform'"'"'s window headers'
    'src/loop/game.cpp'          '#include <emscripten.h>'    'a platform'"'"'s window headers'
    'src/kit/win32_window.cpp'   '#include <windows.h>'       ''
    'src/kit/web_window.cpp'     '#include <emscripten/html5.h>' ''
    'tools/outfile.cpp'          '#include <windows.h>'       ''
    'src/robot/path2.cpp'        '#include "kit/backend.h"'   'game code calls the kit only'
    'src/render/scene.cpp'       '#include "kit/host.h"'      'game code calls the kit only'
    'src/robot/path2.cpp'        '#include "render/frame.h"'  'robot/ includes nothing'
    'src/robot/path2.cpp'        '#include "loop/game.h"'     'robot/ includes nothing'
    'src/robot/path2.cpp'        '#include "rules/effects.h"' ''
    'tools/sim2.cpp'             '#include "render/frame.h"'  'mazesim (tools/) reaches the game only'
    'tools/sim2.h'               '#include "rules/movement.h"' 'mazesim (tools/) reaches the game only'
    'tools/sim2.cpp'             '#include "robot/path.h"'    'mazesim (tools/) reaches the game only'
    'tools/sim2.cpp'             '#include "loop/game.h"'     ''
    'tools/sim2.cpp'             '#include "world/maze.h"'    ''
    'tools/sim2.cpp'             '#include "kit/host.h"'      ''
    'tools/sim2.cpp'             '#include "kit/backend.h"'   'what backends implement (kit/backend.h'
    'tools/sim2.h'               '#include "kit/window_fit.h"' 'what backends implement (kit/backend.h'
    'fuzz/keys2_fuzz.cpp'        '#include "kit/game_thread.h"' 'what backends implement (kit/backend.h'
    'tests/kit2_test.cpp'        '#include "kit/backend.h"'   ''
    'bench/present2_bench.cpp'   '#include "kit/window_scale.h"' ''
    'src/kit/null_window.cpp'    '#include "kit/window_requests.h"' ''
    'tools/icon/icon2.cpp'       '#include "render/sprites.h"' ''
    'src/loop/mazechase_main.cpp' '#include "kit/host.h"'     ''
    'src/loop/mazechase_main.cpp' '#include "kit/backend.h"'  'what backends implement (kit/backend.h'
    'bench/frame2_bench.cpp'     '#include "kit/internal.h"'  'kit/internal.h is for'
    'tests/kit2_test.cpp'        '#include "kit/internal.h"'  ''
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    file=${cases[i]} line=${cases[i + 1]} rule=${cases[i + 2]}
    tree=$(mktemp -d)
    mkdir -p "$tree/$(dirname "$file")"
    printf '// a file\n%s\n' "$line" >"$tree/$file"
    out=$("$check" "$tree")
    rc=$?
    rm -rf "$tree"
    if [ -z "$rule" ]; then
        if [ $rc -ne 0 ]; then
            echo "layering_test: $file with '$line' is allowed, the check said: $out" >&2
            fail=1
        fi
    elif [ $rc -ne 1 ] || ! grep -qF "$file:2: $line -- $rule" <<<"$out"; then
        echo "layering_test: $file with '$line' should break '$rule'; the check said (status $rc): $out" >&2
        fail=1
    fi
done

[ $fail -eq 0 ] && echo "layering_test: the tree keeps every layering rule; $((${#cases[@]} / 3)) breaks and allowances told apart"
exit $fail
