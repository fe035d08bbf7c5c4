# Set-up, build, run and test in one place. `make run ARGS="07:30 QUIT"` and
# `make test` do everything on a fresh Debian machine; building and running
# install only what they need, the tests add their own packages.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
WEB_TREE   ?= build-web-cmake
WEB_PORT   ?= 8130
ARGS       ?=
JOBS       ?= $(shell nproc)
# `make install PREFIX=$$HOME/.local` installs without root; DESTDIR stages
# the files under another root (as a package build does). `make uninstall`
# with the same PREFIX and DESTDIR removes what it installed.
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps test-deps web-deps configure build run test test-release test-in-session \
	test-sanitize test-tsan test-web bench clean install uninstall docs package web web-run format format-check FORCE
# One apt-get at a time; the builds themselves run in parallel (JOBS).
.NOTPARALLEL:

all: build

# The builds are configured from CMakePresets.json (release, sanitize, tsan,
# fuzz, web), each in its folder above.

# The package check (scripts/install-deps.sh) runs once, and again when the
# script changes (or the page's test packages, or they are missing); its
# stamps are kept in $(BUILD)/.deps. `make deps`, `make test-deps` and
# `make web-deps` check again whatever the stamps say.
STAMPS := $(BUILD)/.deps

deps:
	@bash scripts/install-deps.sh
	@mkdir -p $(STAMPS) && touch $(STAMPS)/build

test-deps:
	@bash scripts/install-deps.sh --test
	@mkdir -p $(STAMPS) && touch $(STAMPS)/test

web-deps:
	@bash scripts/install-deps.sh --web
	@mkdir -p $(STAMPS) && touch $(STAMPS)/web

$(STAMPS)/build: scripts/install-deps.sh
	@bash scripts/install-deps.sh
	@mkdir -p $(@D) && touch $@

$(STAMPS)/test: scripts/install-deps.sh $(wildcard tests/web/package-lock.json) \
	  $(if $(wildcard tests/web/node_modules),,FORCE)
	@bash scripts/install-deps.sh --test
	@mkdir -p $(@D) && touch $@

$(STAMPS)/web: scripts/install-deps.sh
	@bash scripts/install-deps.sh --web
	@mkdir -p $(@D) && touch $@

configure: $(STAMPS)/build
	cmake --preset release -B $(BUILD)
	@touch $(STAMPS)/configured

# Configured once (and when the presets or the packages change); `cmake
# --build` configures again itself when a CMakeLists.txt changes.
$(STAMPS)/configured: $(STAMPS)/build CMakePresets.json \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,FORCE)
	cmake --preset release -B $(BUILD)
	@touch $@

build: $(STAMPS)/configured
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/velm $(ARGS)

test: format-check test-release test-sanitize test-web

# A test that cannot run here (a dependency missing) is reported as skipped,
# never as passed; on a machine set up by install-deps.sh nothing is.
test-release: $(STAMPS)/test build
	bash -c 'set -o pipefail; ctest --preset release --test-dir $(BUILD) -j $(JOBS) | tee $(BUILD)/ctest-summary.txt'
	@! grep -q '(Skipped)' $(BUILD)/ctest-summary.txt || \
	  echo "make test: some tests were SKIPPED on this machine (listed above); they were not tested"

# `make test` again, from inside a made-up person's desktop session (their X
# display, Wayland compositor, session bus and sound server, with dbus-launch
# installed): it passes as on a bare machine and leaves that session as it
# found it (tests/system/lib/desktop_session.sh). CI runs it after `make test`.
test-in-session: $(STAMPS)/test build
	bash tests/system/lib/desktop_session.sh $(BUILD) $(MAKE) test JOBS=$(JOBS)

# The unit and scenario tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the window tests run once, in the release build).
test-sanitize: $(STAMPS)/test
	cmake --preset sanitize -B $(SAN_BUILD)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --preset sanitize --test-dir $(SAN_BUILD) -j $(JOBS)

# The browser's page: build-web/ holds only what is served (index.html,
# velm.js, velm.wasm, the manifest and its icons, the service worker, the
# notices), a static folder any static host serves; CMake's own tree is
# build-web-cmake/ (an older build's, inside build-web/.cmake, is removed).
# Emscripten's JavaScript tools look for their Node modules where Debian puts
# them.
web: $(STAMPS)/web
	rm -rf $(WEB_BUILD)/.cmake
	NODE_PATH=/usr/share/nodejs emcmake cmake --preset web -B $(WEB_TREE) \
	  -DVELM_PAGE_DIR=$(abspath $(WEB_BUILD))
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_TREE) -j $(JOBS)

# Builds the page and serves it on 127.0.0.1 at WEB_PORT, or the next free
# port when that one is taken (the address is printed): the same address from
# one run to the next keeps what the browser allowed the page (sound,
# notifications) and what it keeps of it (the installed page, its files).
web-run: web
	node scripts/serve_web.mjs $(WEB_BUILD) $(WEB_PORT)

# The page in headless Chromium, beside velm-record's pictures and tones of
# the same runs (from the release build).
test-web: $(STAMPS)/test build web
	VELM_WEB_DIR=$(abspath $(WEB_BUILD)) VELM_BIN_DIR=$(abspath $(BUILD)) \
	  node --test --test-concurrency=2 tests/web/

# The tone queue, console, square-wave and SDL platform tests, and the real
# window with its audio thread, under ThreadSanitizer. Not part of `make test`.
test-tsan: $(STAMPS)/test
	JOBS=$(JOBS) bash tests/tsan/run_tsan.sh $(TSAN_BUILD)

# The release build and the benchmark programs (bench/*.cpp) beside it, which
# the scripts in bench/ use; the build's settings stay as they were.
bench: $(STAMPS)/test build
	cmake --build $(BUILD) -j $(JOBS) --target velm_benchmarks

# Builds only what is installed (the programs, man pages, icons), not the
# tests; the files installed are listed in $(BUILD)/install_manifest.txt.
install: $(STAMPS)/configured
	cmake --build $(BUILD) -j $(JOBS) --target velm_install_parts
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes the files of the last `make install` (its manifest), given the
# same PREFIX and DESTDIR.
uninstall:
	bash scripts/uninstall.sh "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# docs/startup.gif and docs/clock.png, drawn by velm-record.
docs: $(STAMPS)/build
	bash scripts/make-docs.sh $(BUILD)

# The Debian package, build/velm_VERSION_ARCH.deb: `apt-get install ./build/velm_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB

# Every C++ file formatted in place as .clang-format says, and the check that
# lists the files that differ (scripts/check-format.sh, with Debian's
# clang-format, which the test packages include).
format:
	bash scripts/check-format.sh --fix

format-check: $(STAMPS)/test
	bash scripts/check-format.sh

# Every build tree: release, sanitizers, ThreadSanitizer, fuzzing, the page's.
clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_TREE)
