# Front for the usual tasks. Each target first installs what is missing (as root),
# configures the build folder when it is new or its flags changed, and builds.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Let ccache reuse objects between checkouts in different folders (fresh clones).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test bench clean FORCE

all: build

deps:
	@./scripts/install-deps

# The build folder is configured when it is new or the configure flags changed (the
# flags file is rewritten only when they differ). After that ninja runs cmake again
# by itself whenever a CMakeLists.txt, a sources.cmake or a globbed folder changes,
# so a built tree starts building at once.
FLAGS_FILE := $(BUILD)/.cmake-flags

$(FLAGS_FILE): FORCE
	@mkdir -p $(BUILD)
	@echo '$(CMAKE_FLAGS)' | cmp -s - $@ || echo '$(CMAKE_FLAGS)' > $@

$(BUILD)/build.ninja: $(FLAGS_FILE) | deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	@touch $@

# Configures again whatever the state of the build folder.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	@echo '$(CMAKE_FLAGS)' > $(FLAGS_FILE)

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./scripts/run-app $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD) --target run_benchmarks

clean:
	@rm -rf $(BUILD)
