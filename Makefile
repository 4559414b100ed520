# Makefile -- the two commands of README.md and the developer targets around them
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
WEB_ADDRESS ?= 127.0.0.1

# The recursive makes of CMake's build would announce every folder they enter.
MAKEFLAGS += --no-print-directory

# Sanitizer settings for `make test-asan`: every report fails the test; the
# leak suppressions for system libraries come from tests/lsan.supp through
# CTest.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: configure-game game play deps build test test-asan bench bench-raw soak fuzz install uninstall deb web serve-web test-web windows test-windows format clean help
.DEFAULT_GOAL := game

# Each target's line in `make help` is the text after its "##".
help: ## list the targets
	@awk -F ':.*## ' '/^[a-z-]+:.*## / { printf "  %-13s %s\n", $$1, $$2 }' $(firstword $(MAKEFILE_LIST))

# The game alone: only the packages playing needs, no tests and no benchmarks.
configure-game:
	@scripts/install-deps play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMAZECHASE_TESTS=OFF -DMAZECHASE_BENCH=OFF $(CMAKE_FLAGS)

game: configure-game ## build the game (the default target)
	cmake --build $(BUILD) -j $(JOBS) --target mazechase

play: game ## build the game and start it
	./$(BUILD)/mazechase

deps: ## install every package that building, testing and fuzzing need
	@scripts/install-deps

build: deps ## build everything: the game, mazesim, the tests and the benchmarks (Release)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMAZECHASE_TESTS=ON -DMAZECHASE_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build ## run every test
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps ## run every test built with ASan + UBSan (in build-asan)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMAZECHASE_SANITIZE=ON -DMAZECHASE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The performance figures beside their floors, as in the table of README.md.
bench: build web ## measure the performance table of README.md (the web page's rows too)
	scripts/bench-report $(BUILD)

bench-raw: build ## run every benchmark program of bench/ and show its own output
	@set -e; for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# The long run of the soak test: 2000 games, its shards side by side.
soak: build ## run the soak test with 2000 games, its shards in parallel
	SOAK_GAMES=2000 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -R '^soak_test_'

# Each libFuzzer target for FUZZ_SECONDS, from the seed corpus in fuzz/corpus;
# any crash, leak or time-out fails.
fuzz: deps ## run each libFuzzer target for FUZZ_SECONDS (60) under ASan + UBSan (clang)
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAZECHASE_FUZZ=ON -DMAZECHASE_TESTS=OFF -DMAZECHASE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	  name=$$(basename $$f _fuzz); corpus=$$(mktemp -d); \
	  cp fuzz/corpus/$$name/* $$corpus/; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ASAN_OPTIONS=detect_leaks=1 \
	    $$f -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 -max_len=4096 \
	    -artifact_prefix=$(FUZZ_BUILD)/ -print_final_stats=1 $$corpus 2>$(FUZZ_BUILD)/$$name.log \
	    || { tail -n 60 $(FUZZ_BUILD)/$$name.log; exit 1; }; \
	  grep -E '^(Done|stat::number_of_executed_units)' $(FUZZ_BUILD)/$$name.log; rm -rf $$corpus; \
	done

install: configure-game ## install the game, mazesim, icons and manual pages under PREFIX (/usr/local)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall: ## remove the files that the last `make install` put in place
	@test -f $(BUILD)/install_manifest.txt || \
	  { echo "uninstall: nothing was installed from $(BUILD) (no install_manifest.txt)" >&2; exit 1; }
	@xargs -d '\n' rm -fv < $(BUILD)/install_manifest.txt
	@rm -f $(BUILD)/install_manifest.txt

# The Debian package, $(BUILD)/mazechase_VERSION_ARCH.deb.
deb: build ## build the Debian package build/mazechase_VERSION_ARCH.deb
	scripts/make-deb $(BUILD)

# The browser build: $(WEB_BUILD)/site/ holds the whole site (index.html,
# mazechase.js, mazechase.wasm, the manifest and its icons, the offline copy
# sw.js); $(WEB_BUILD)/mazesim.js is mazesim for node.
# emcc runs its JavaScript tools with the first node on PATH, which must find
# Debian's node modules.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: ## build the game as a web page into build-web/site (emscripten)
	@scripts/install-deps web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

serve-web: web ## serve the web page on 127.0.0.1:8000 (WEB_PORT, WEB_ADDRESS) and print the address
	scripts/serve-web $(WEB_BUILD)/site $(WEB_PORT) $(WEB_ADDRESS)

# mazesim for node against the native one, and the page in headless Chromium.
test-web: web build ## test the web page in headless Chromium and mazesim for node
	MAZESIM=$(BUILD)/mazesim WEB_BUILD=$(WEB_BUILD) /usr/bin/python3 tests/lib/web_e2e.py --screenshot $(WEB_BUILD)/page.png

# The Windows programs, cross-built with MinGW-w64, and their zip,
# $(WIN_BUILD)/mazechase-VERSION-win64.zip.
WIN_BUILD ?= build-windows
windows: ## cross-build mazechase.exe and mazesim.exe into build-windows/mazechase-VERSION-win64.zip
	@scripts/install-deps windows
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DMAZECHASE_TESTS=OFF -DMAZECHASE_BENCH=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS)
	scripts/make-windows-zip $(WIN_BUILD)

# The Windows programs under Wine against the Linux ones (tests/windows/run.sh).
test-windows: build windows ## test the Windows programs under Wine against the Linux build
	tests/windows/run.sh $(BUILD) $(WIN_BUILD)

format: ## lay out every C++ file as .clang-format says
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean: ## remove every build folder
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WIN_BUILD)
