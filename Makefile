# Set-up and everyday commands. `make run` and `make test` work on a fresh
# Debian 12 machine: they install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build configure bench screenshot sanitize package clean

run:
	scripts/install-deps.sh run
	$(MAKE) build
	$(BUILD)/bin/vesker

test:
	scripts/install-deps.sh test
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

screenshot: build
	scripts/screenshot.sh $(BUILD) docs/screenshot.png

clean:
	rm -rf $(BUILD)
