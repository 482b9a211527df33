# Thin front for the CMake build; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
DEPS_FLAGS ?=

# The 32-bit x86 build: same sources, the i386 toolchain file and its sysroot of i386 packages.
X86_BUILD = build-x86
X86 = BUILD=$(X86_BUILD) DEPS_FLAGS="--x86 $(X86_BUILD)/sysroot" \
      CMAKE_FLAGS="-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/i386-linux.cmake -DKESH_X86_SYSROOT=$(CURDIR)/$(X86_BUILD)/sysroot"

# The fuzz targets: clang with libFuzzer and the sanitizers, in build-fuzz/.
FUZZ_BUILD = build-fuzz
FUZZ = BUILD=$(FUZZ_BUILD) CMAKE_FLAGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESH_FUZZ=ON"
FUZZ_SECONDS ?= 60

.PHONY: all deps configure check test x86 test-x86 example bench bench-x86 asan fuzz fuzz-check clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	tools/install-deps $(DEPS_FLAGS)
	tools/install-deps --js-packages $(BUILD)/js-packages

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The tests of one build directory.
check: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Both targets: the 64-bit build and the 32-bit x86 one. Both are built before either is
# tested, since each build's packaging compiler makes executables of the other target too.
test: all x86
	$(MAKE) check
	$(MAKE) test-x86
	$(MAKE) fuzz-check

# Every fuzz target briefly (a bounded number of inputs each); `make fuzz` runs each for
# FUZZ_SECONDS.
fuzz-check:
	$(MAKE) $(FUZZ) check

fuzz:
	$(MAKE) $(FUZZ) all
	cd $(FUZZ_BUILD) && FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -j $(JOBS)

x86:
	$(MAKE) $(X86) all

test-x86:
	$(MAKE) $(X86) check

# Packages the HTTP server of examples/ (for the default 32-bit x86 target) and runs it.
example: all x86
	$(BUILD)/pellis --config examples/pellis.json --output $(BUILD)/example-server examples/server.js
	$(BUILD)/example-server --once

# The self-contained runtime of each target as one archive:
# build/dist/kesh-VERSION-linux-x64.tar.gz and build-x86/dist/kesh-VERSION-linux-x86.tar.gz.
dist: all x86
	cmake --build $(BUILD) --target runtime_archive
	cmake --build $(X86_BUILD) --target runtime_archive

# BENCH="startup modules" runs only those (bench/bench-NAME.sh).
bench: all
	bench/run $(BUILD) $(BENCH)

# Both targets side by side.
bench-x86: all x86
	bench/targets $(BUILD) $(X86_BUILD)

asan:
	$(MAKE) BUILD=build-asan CMAKE_FLAGS=-DKESH_SANITIZE=ON check

clean:
	rm -rf build build-asan $(X86_BUILD) $(FUZZ_BUILD)
