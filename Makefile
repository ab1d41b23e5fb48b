# Front for the usual tasks. Each target first installs what is missing (as root),
# configures the build folder when it is new or its flags changed, and builds.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Let ccache reuse objects between checkouts in different folders (fresh clones).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure configured build run test bench clean FORCE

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
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(ENABLE:%=-D%=ON)
	@touch $@

# The tests and the benchmarks are options of the build (off unless asked for). Each
# goal turns on those it needs, in the build folder's cache, and never turns one off:
# one folder serves `make run`, `make test` and `make bench` without configuring
# again each time, and `make run` builds the program's targets only.
build: ENABLE := LUMIVAR_BUILD_TESTS LUMIVAR_BUILD_BENCHMARKS
test: ENABLE := LUMIVAR_BUILD_TESTS
bench: ENABLE := LUMIVAR_BUILD_BENCHMARKS

configured: deps $(BUILD)/build.ninja
	@for option in $(ENABLE); do \
	  grep -qx "$$option:BOOL=ON" $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -D$$option=ON >/dev/null || exit 1; \
	done

# Configures again whatever the state of the build folder.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	@echo '$(CMAKE_FLAGS)' > $(FLAGS_FILE)

# Everything: the program, the tests and the benchmarks.
build: configured
	@cmake --build $(BUILD) -j $(JOBS)

run: configured
	@cmake --build $(BUILD) -j $(JOBS) --target program
	@./scripts/run-app $(BUILD)

test: configured
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configured
	@cmake --build $(BUILD) -j $(JOBS) --target run_benchmarks

clean:
	@rm -rf $(BUILD)
