# Set-up, build, run and test in one place. `make run ARGS="07:30 QUIT"` and
# `make test` do everything on a fresh Debian machine; building and running
# install only what they need, the tests add their own packages.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-tsan
WEB_BUILD  ?= build-web
ARGS       ?=
JOBS       ?= $(shell nproc)
# `make install PREFIX=$$HOME/.local` installs without root; DESTDIR stages
# the files under another root (as a package build does). `make uninstall`
# with the same PREFIX and DESTDIR removes what it installed.
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps test-deps web-deps configure build run test test-release test-sanitize test-tsan test-web bench clean install uninstall docs package web web-run
# One apt-get at a time; the builds themselves run in parallel (JOBS).
.NOTPARALLEL:

all: build

deps:
	@bash scripts/install-deps.sh

test-deps:
	@bash scripts/install-deps.sh --test

web-deps:
	@bash scripts/install-deps.sh --web

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/velm $(ARGS)

test: test-release test-sanitize test-web

# A test that cannot run here (a dependency missing) is reported as skipped,
# never as passed; on a machine set up by install-deps.sh nothing is.
test-release: test-deps build
	bash -c 'set -o pipefail; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) | tee $(BUILD)/ctest-summary.txt'
	@! grep -q '(Skipped)' $(BUILD)/ctest-summary.txt || \
	  echo "make test: some tests were SKIPPED on this machine (listed above); they were not tested"

# The unit and scenario tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the window tests run once, in the release build).
test-sanitize: test-deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELM_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) -E '^system\.'

# The browser's page: build-web/ holds index.html, velm.js and velm.wasm, a
# static folder any static host serves (CMake's own files are in its hidden
# .cmake folder). Emscripten's JavaScript tools look for their Node modules
# where Debian puts them.
web: web-deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)/.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVELM_TESTS=OFF -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=$(abspath $(WEB_BUILD))
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/.cmake -j $(JOBS)

# Builds the page and serves it on 127.0.0.1 (the address is printed).
web-run: web
	node scripts/serve_web.mjs $(WEB_BUILD)

# The page in headless Chromium, beside velm-record's pictures and tones of
# the same runs (from the release build).
test-web: test-deps build web
	VELM_WEB_DIR=$(abspath $(WEB_BUILD)) VELM_BIN_DIR=$(abspath $(BUILD)) \
	  node --test --test-concurrency=2 tests/web/

# The tone queue, console, square-wave and SDL platform tests, and the real
# window with its audio thread, under ThreadSanitizer. Not part of `make test`.
test-tsan: test-deps
	bash tests/tsan/run_tsan.sh $(TSAN_BUILD)

# The release build with the benchmark programs (bench/*.cpp), which the
# scripts in bench/ use.
bench: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELM_BENCHMARKS=ON
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what is installed (the programs, man pages, icons), not the
# tests; the files installed are listed in $(BUILD)/install_manifest.txt.
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target velm_install_parts
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes the files of the last `make install` (its manifest), given the
# same PREFIX and DESTDIR.
uninstall:
	bash scripts/uninstall.sh "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# docs/startup.gif and docs/clock.png, drawn by velm-record.
docs: deps
	bash scripts/make-docs.sh $(BUILD)

# The Debian package, build/velm_VERSION_ARCH.deb: `apt-get install ./build/velm_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WEB_BUILD)
