# Thin front for the CMake build; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure test example bench asan clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	tools/install-deps

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

example: all
	$(BUILD)/kesh examples/hello.js

bench: all
	bench/run $(BUILD)

asan:
	$(MAKE) BUILD=build-asan CMAKE_FLAGS=-DKESH_SANITIZE=ON test

clean:
	rm -rf build build-asan
