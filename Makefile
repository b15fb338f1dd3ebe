# Set-up and everyday commands. `make run` and `make test` work on a fresh
# Debian 12 or 13 machine: they install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# What `make test` and `make sanitize` add: the suite is built as CI builds it.
WERROR_FLAGS = -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# The releases `make fresh-check` tries. Debian testing (forky) only when
# asked for (`make fresh-check-forky`): it would make the check half as long
# again.
FRESH_SUITES ?= bookworm trixie
FRESH_ALL = $(sort bookworm trixie forky $(FRESH_SUITES))

.PHONY: run test test-stress build configure bench screenshot sanitize source-package package reproducible-check format fresh-check $(addprefix fresh-check-,$(FRESH_ALL)) clean

# Only the program and what it needs: the test programs are built by `make test`.
run:
	scripts/install-deps.sh run
	$(MAKE) configure
	cmake --build $(BUILD) -j $(JOBS) --target vesker
	$(BUILD)/bin/vesker

# Every test, then the same suite built with the sanitizers, warnings as
# errors in both.
test:
	scripts/install-deps.sh test
	$(MAKE) build CMAKE_FLAGS="$(WERROR_FLAGS) $(CMAKE_FLAGS)"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) sanitize

# The plain build's whole suite on a busy machine: STRESS_COPIES copies at
# once, each with ctest -j of half the cores, CPU hogs on the other half,
# STRESS_ROUNDS times; every failure is printed with its test and row. Not
# part of CI (scripts/stress-test.sh).
STRESS_COPIES ?= 3
STRESS_ROUNDS ?= 2
test-stress:
	scripts/install-deps.sh test
	$(MAKE) build CMAKE_FLAGS="$(WERROR_FLAGS) $(CMAKE_FLAGS)"
	scripts/stress-test.sh --build $(BUILD) --copies $(STRESS_COPIES) --rounds $(STRESS_ROUNDS)

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

bench:
	scripts/install-deps.sh bench
	$(MAKE) configure CMAKE_FLAGS="-DVESKER_BENCH=ON $(CMAKE_FLAGS)"
	cmake --build $(BUILD) -j $(JOBS) --target bench_tools
	python3 bench/run_bench.py --build $(BUILD) $(if $(BENCH_QUICK),--quick) $(if $(BENCH_STARTUP),--startup-only)
	$(if $(BENCH_STARTUP),,python3 bench/chime_onset.py --build $(BUILD) $(if $(BENCH_QUICK),--reps 5))
	$(if $(BENCH_STARTUP),,python3 bench/wayland_memory.py --build $(BUILD) $(if $(BENCH_QUICK),--reps 1))

screenshot: build
	scripts/screenshot.sh $(BUILD) docs/screenshot.png

# The whole test suite under AddressSanitizer, UBSan and LeakSanitizer, in its
# own build tree. Leaks inside third-party libraries are suppressed by
# tests/support/lsan.supp; anything in the program's own code still fails.
ASAN_BUILD ?= build-asan
sanitize:
	scripts/install-deps.sh test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKER_SANITIZE=ON $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	ctest --output-on-failure -j $(JOBS) --timeout 900

# The package of the current commit built twice by reprotest, the second
# build in another folder, at another time, as another user and so on;
# diffoscope shows any difference. scripts/reproducible-check.sh says what.
reproducible-check:
	scripts/install-deps.sh reproducible
	JOBS=$(JOBS) scripts/reproducible-check.sh

# The layout .clang-format describes, over every C++ file git tracks.
format:
	scripts/install-deps.sh format
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The source package of the working tree (tracked files) and the .deb that
# dpkg-buildpackage builds from it, with the tests that run at build time
# (DEB_BUILD_OPTIONS=nocheck leaves them out), then checked with lintian and
# the package test: all in $(BUILD)/deb.
DEB_DIR = $(BUILD)/deb
source-package:
	scripts/install-deps.sh package
	scripts/source-package.sh $(DEB_DIR)

package: source-package
	cd $(DEB_DIR)/vesker-timer-*/ && \
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -b -us -uc
	tests/install/package.sh $(DEB_DIR) .

# `make test`, `make run` and the package as a newcomer meets them: a minimal
# Debian 12 and a minimal Debian 13, each with only git and make, the current
# commit cloned into /root; then the commit's source package built by a plain
# user on a second fresh system with only its Build-Depends, and installed,
# started and put through its autopkgtest on a third. Needs root; downloads
# several hundred packages a release. `make fresh-check-forky` does the same
# on Debian testing.
# FRESH_FLAGS=--keep keeps the systems; `make -j2 fresh-check` runs both
# releases at once (-k goes on after one fails). Other users, locales:
# scripts/fresh-debian-check.sh --help.
fresh-check: $(addprefix fresh-check-,$(FRESH_SUITES))
$(addprefix fresh-check-,$(FRESH_ALL)): fresh-check-%:
	JOBS=$(JOBS) scripts/fresh-debian-check.sh --suite $* $(FRESH_FLAGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
