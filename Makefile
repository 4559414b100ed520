# Makefile -- the two commands of README.md and the developer targets around them
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# Sanitizer settings for `make test-asan`: every report fails the test; the
# leak suppressions for system libraries come from tests/lsan.supp through
# CTest.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps build play test test-asan bench soak install format clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/mazechase

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMAZECHASE_SANITIZE=ON -DMAZECHASE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every benchmark of bench/, on the Release build.
bench: build
	@set -e; for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# The long run of the soak test: 2000 games.
soak: build
	SOAK_GAMES=2000 ctest --test-dir $(BUILD) --output-on-failure -R '^soak_test_'

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# The performance figures beside their floors, as in the table of README.md.
bench: build
	scripts/bench-report $(BUILD)
