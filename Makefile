# Front for the usual tasks. Each target first installs what is missing (as root),
# then configures and builds.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Let ccache reuse objects between checkouts in different folders (fresh clones).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@./scripts/install-deps

$(BUILD)/build.ninja: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./scripts/run-app $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD) --target run_benchmarks

clean:
	@rm -rf $(BUILD)
