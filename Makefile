# `make test` installs what is missing, builds and runs every check CI runs; `make run`, `make install`
# and `make package` install only what building the program (and packing it) needs; `sh make.sh …` does
# the same on a machine without make.

BUILD_DIR         ?= build
TSAN_BUILD_DIR    ?= build-tsan
RELEASE_BUILD_DIR ?= build-release
JOBS              ?= $(shell nproc)
# Total fuzzing time in seconds, shared by all fuzz targets.
FUZZ_SECONDS      ?= 60
# Where `make install` puts the program; DESTDIR, when set, is prepended (a staging folder).
PREFIX            ?= /usr/local

# Debian packages. Building and running the program: the tools, the libraries it links (OpenGL, GLU and
# EGL only compiled against, as the program loads them when a context is made), Liberation Sans, which
# fontconfig gives for the skin's Arial, zenity for the open and save dialogs, and python3 for the hand-
# back of `make install` (cmake/HandBack.py).
PROGRAM_PACKAGES := make cmake ninja-build g++ ccache pkg-config python3 libasound2-dev libsdl2-dev \
            libpng-dev libcairo2-dev libfontconfig-dev libfreetype-dev libexpat1-dev libx11-dev \
            libegl-dev libgl-dev libglu1-mesa-dev fonts-liberation2 zenity
# The Debian package: dpkg-shlibdeps (dpkg-dev) reads its dependencies (cmake/PackageDepends.cmake).
PACKAGING_PACKAGES := dpkg-dev
# What the checks add: the sanitizer trees' clang, its runtimes and LLVM's linker; GoogleTest, Google
# Benchmark and ICU (a benchmark's yardstick); Mesa's drivers for the OpenGL renderer's tests; DejaVu,
# the sans-serif family the tests expect of fontconfig. The scenarios run under xvfb (xauth lets
# xvfb-run start a server), click through xdotool, press buttons inside the program's short waits
# through XTest (libxtst-dev) and take openbox where they need a window manager; the installed
# tree's test validates its desktop entry and metainfo, and the package's test packs it and checks it
# with lintian.
CHECK_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libicu-dev clang lld libclang-rt-14-dev \
            libegl-mesa0 libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core xvfb xauth xdotool libxtst-dev \
            openbox desktop-file-utils appstream lintian $(PACKAGING_PACKAGES)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Every build compiles through the compiler cache, set so that another clone of the same commit hits
# it: paths below the checkout are hashed relative to it, the working directory is not hashed, and
# neither are time macros nor the times of included files (a fresh clone's files are all new). The
# bound holds about ten commits (one commit's four builds take 0.2 GB). This run's own hits and misses
# are logged apart from the counters other users of the cache share. The batches of sources name them
# from the repository's root (cmake/UnityBuild.cmake), so that another clone finds its results without
# running the preprocessor; a miss then takes the included files from the compiler's own dependency
# list instead of running the preprocessor as well. The cache takes a precompiled header only under
# pch_defines: the sanitizer trees' tests share one of system headers, whose text the cache hashes.
export CCACHE_BASEDIR   := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_SLOPPINESS := time_macros,include_file_mtime,include_file_ctime,pch_defines
export CCACHE_DEPEND    := true
export CCACHE_MAXSIZE   ?= 2G
export CCACHE_STATSLOG  := $(CURDIR)/.ccache-stats.log
CONFIGURE := cmake -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
# The optimised tree, g++. `release` builds the program, the benchmarks and the end-to-end scenarios
# there, not the unit tests: they run under the sanitizers, whose UndefinedBehaviorSanitizer reports
# what optimisation would turn into faults, and building them a third time would take a cold CI run
# past its 20 minutes on two cores. `run`, `install` and `package` configure the same tree without the
# scenarios and the benchmarks, whose packages they do not install. The program's sources compile alike
# either way, so the two share its objects: switching costs a configure, not a build.
RELEASE_CONFIGURE := $(CONFIGURE) -DCMAKE_CXX_COMPILER=g++ -S . -B $(RELEASE_BUILD_DIR) \
  -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_UNIT_TESTS=OFF
CHECKED_CONFIGURE := $(RELEASE_CONFIGURE) -DVQ_BUILD_TESTS=ON -DVQ_BUILD_BENCHMARKS=ON
PROGRAM_CONFIGURE := $(RELEASE_CONFIGURE) -DVQ_BUILD_TESTS=OFF -DVQ_BUILD_BENCHMARKS=OFF

# `make test` prints each stage's wall time at its end, so a slow stage shows in every log.
STAGE_TIMES := $(CURDIR)/.stage-times
# $(call stage,name,command): runs the command and records its wall time under the name. A comma in the
# command is written $(comma); the command must not exit, or its time is not recorded.
comma := ,
stage = start=$$(date +%s); status=0; { $(2); } || status=$$?; \
  printf '%-22s %5ds%s\n' '$(1)' $$(( $$(date +%s) - start )) "$$([ $$status = 0 ] || echo '  failed')" \
    >>$(STAGE_TIMES); \
  exit $$status

.PHONY: setup setup-program setup-package run install package test checks build-address test-address \
        test-thread test-release e2e bench bench-smoke release fuzz clean

# $(call apt_install,packages): installs those of the packages that are missing.
apt_install = missing=""; \
  for p in $(1); do \
    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
  done; \
  if [ -n "$$missing" ]; then \
    echo "Installing:$$missing"; \
    $(SUDO) apt-get update && \
    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
  fi

# Everything; a stage of `make test`.
setup:
	@$(call stage,set-up,$(call apt_install,$(PROGRAM_PACKAGES) $(CHECK_PACKAGES)))

# What the program's build needs; it writes nothing in the checkout, which `install` relies on.
setup-program:
	@$(call apt_install,$(PROGRAM_PACKAGES))

setup-package:
	@$(call apt_install,$(PROGRAM_PACKAGES) $(PACKAGING_PACKAGES))

# Builds the editor alone in the optimised build and starts it.
run: setup-program
	@$(PROGRAM_CONFIGURE) >/dev/null && \
	  cmake --build $(RELEASE_BUILD_DIR) --target rkt4editor -j $(JOBS) && \
	  $(RELEASE_BUILD_DIR)/bin/rkt4editor

# Built as the user who runs it, so that the build tree stays theirs; only the copy into a prefix they
# cannot write (/usr/local for most) asks for root. The layout is cmake/Install.cmake's. The copy writes
# its record of the installed files into the build tree: what root wrote there (that record, and under
# `sudo make install` the build itself) and the logs of this checkout go back to the owner of the
# folder holding the tree, so that their later builds and installs can replace it. Only what root wrote
# now: a root-owned file the tree held before stays root's, also in a folder only root may enter, and so
# does one with a second link, which could be a planted link to a file elsewhere; no link is followed
# (cmake/HandBack.py). Root lists what it held just before it first writes there: before the build when
# make runs as root, else before the copy, so that sudo asks once at the end. A failed list stops the
# install. A record root left before is removed first, which the tree's owner may do.
ROOTS_HELD = $(RELEASE_BUILD_DIR) $$(ls -d $(STAGE_TIMES) $(CCACHE_STATSLOG) 2>/dev/null)
install:
	@status=0; as_root=""; hand_back=""; listed=""; \
	owner=$$(stat -c %u:%g "$$(dirname "$(RELEASE_BUILD_DIR)")"); \
	target="$(DESTDIR)$(PREFIX)"; while [ ! -e "$$target" ]; do target=$$(dirname "$$target"); done; \
	[ -w "$$target" ] || as_root="$(SUDO)"; \
	if [ "$${owner%%:*}" != 0 ] && { [ -n "$$as_root" ] || [ "$$(id -u)" = 0 ]; }; then hand_back=yes; fi; \
	list_held() { \
	  [ -z "$$hand_back" ] || \
	    { before=$$($$as_root python3 $(CURDIR)/cmake/HandBack.py list $(ROOTS_HELD)) && listed=yes; }; \
	}; \
	$(MAKE) --no-print-directory setup-program && { [ -n "$$as_root" ] || list_held; } && \
	  $(PROGRAM_CONFIGURE) >/dev/null && \
	  cmake --build $(RELEASE_BUILD_DIR) --target rkt4editor IniFileManager -j $(JOBS) && \
	  { [ -z "$$as_root" ] || list_held; } || status=$$?; \
	if [ $$status = 0 ]; then \
	  rm -f $(RELEASE_BUILD_DIR)/install_manifest.txt; \
	  $$as_root env DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD_DIR) --prefix "$(PREFIX)" || status=$$?; \
	fi; \
	if [ -n "$$listed" ]; then \
	  printf '%s\n' "$$before" | $$as_root python3 $(CURDIR)/cmake/HandBack.py "$$owner" $(ROOTS_HELD) || status=1; \
	fi; \
	exit $$status

# The Debian package of the same tree under /usr, in the optimised build's folder.
package: setup-package
	@$(PROGRAM_CONFIGURE) >/dev/null && \
	  cmake --build $(RELEASE_BUILD_DIR) --target rkt4editor IniFileManager -j $(JOBS) && \
	  cd $(RELEASE_BUILD_DIR) && cpack -G DEB

# Everything CI runs, in order: the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer and
# under ThreadSanitizer with clang (tests/CMakeLists.txt and the test folders' own lists say which
# single-threaded tests the thread build leaves out), g++'s optimised build with warnings as errors
# (both compilers build every library) and the end-to-end scenarios on its program (the ASan tree
# runs their exit paths, for leaks), every benchmark run briefly, and the fuzzing budget. The stage
# times and the cache's hit rate close the log, also when a stage failed.
test:
	@rm -f $(STAGE_TIMES) $(CCACHE_STATSLOG); \
	status=0; $(MAKE) --no-print-directory checks || status=$$?; \
	echo "Stage times:"; cat $(STAGE_TIMES) 2>/dev/null; \
	[ -f $(CCACHE_STATSLOG) ] && echo "Compiler cache, this run:" && \
	  ccache --show-log-stats | grep -E '^(Cacheable calls|  Hits|  Misses)' | head -3; \
	exit $$status

checks: test-address test-thread test-release bench-smoke fuzz

build-address: setup
	@$(call stage,build address,$(CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -S . -B $(BUILD_DIR) \
	  -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=address -DVQ_BUILD_BENCHMARKS=OFF && \
	  cmake --build $(BUILD_DIR) -j $(JOBS))

test-address: build-address
	@$(call stage,ctest address,ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure)

test-thread: setup
	@$(call stage,build thread,$(CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -S . -B $(TSAN_BUILD_DIR) \
	  -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=thread -DVQ_BUILD_BENCHMARKS=OFF && \
	  cmake --build $(TSAN_BUILD_DIR) -j $(JOBS))
	@$(call stage,ctest thread,ctest --test-dir $(TSAN_BUILD_DIR) -j $(JOBS) --output-on-failure)

# Optimised, warnings as errors.
release: setup
	@$(call stage,build release,$(CHECKED_CONFIGURE) && \
	  cmake --build $(RELEASE_BUILD_DIR) -j $(JOBS))

# The optimised editor as a user runs it (tests/e2e).
test-release e2e: release
	@$(call stage,e2e,ctest --test-dir $(RELEASE_BUILD_DIR) -L e2e -j $(JOBS) --output-on-failure)

bench: release
	@for b in $(RELEASE_BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# Each benchmark once and briefly: they still build and run, their figures mean nothing here.
bench-smoke: release
	@$(call stage,bench smoke,n=0; bad=0; for b in $(RELEASE_BUILD_DIR)/bench/*_bench; do \
	  $$b --benchmark_min_time=0.0001 >/dev/null 2>$$b.err || { cat $$b.err; echo "$$b failed"; bad=1; break; }; \
	  n=$$((n + 1)); \
	done; [ $$bad = 0 ] && echo "benchmarks: $$n passed$(comma) 0 failed")

# The fuzz targets are built in the clang AddressSanitizer tree, beside the tests.
fuzz: build-address
	@$(call stage,fuzz,bash tests/fuzz/run.sh $(FUZZ_SECONDS) $(BUILD_DIR)/tests/fuzz)

clean:
	rm -rf $(BUILD_DIR) $(TSAN_BUILD_DIR) $(RELEASE_BUILD_DIR) $(STAGE_TIMES) $(CCACHE_STATSLOG)
