# Lorvane build entry points. Every target first installs what is missing.
PACKAGES := cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
  libpng-dev libjpeg62-turbo-dev libzstd-dev zlib1g-dev libpcre2-dev \
  libsane-dev libsane1 sane-utils fonts-noto-cjk xvfb xauth libgtest-dev libgmock-dev \
  libbenchmark-dev qt6-translations-l10n desktop-file-utils libxml2-utils shared-mime-info
# Only `make bench` needs these: the peers measured beside the program.
BENCH_PACKAGES := libpixman-1-dev libmypaint-dev libvips-dev
# Only `make fuzz` needs these.
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
FUZZ_SECONDS ?= 60
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
# ccache, where the machine has it, shares compiled objects between trees.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Installs those of the packages $(1) that are missing.
define install_missing
@missing=$$(for p in $(1); do \
  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
done); \
if [ -n "$$missing" ]; then \
  echo "installing:" $$missing; \
  $(SUDO) apt-get update -q && \
  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
fi
endef

.PHONY: deps bench-deps fuzz-deps build test release-test bench fuzz fuzz-build run clean

deps:
	$(call install_missing,$(PACKAGES))

bench-deps:
	$(call install_missing,$(BENCH_PACKAGES))

fuzz-deps:
	$(call install_missing,$(FUZZ_PACKAGES))

# The program alone: the tests build in build-test.
build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVANE_TESTS=OFF $(LAUNCHER)
	cmake --build build -j $(JOBS) --target lorvane

test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLORVANE_SANITIZE=ON -DLORVANE_SHARED_LIBS=ON $(LAUNCHER)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The paths only the Release program takes (the sanitizers watch the heap
# alone, so the test tree takes the heap there): the core built as the
# program builds it, and the tests labelled release_paths.
release-test: deps
	cmake -S . -B build-release-test -G Ninja -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)
	cmake --build build-release-test -j $(JOBS) --target release_path_tests
	cd build-release-test && ctest -L release_paths --output-on-failure -j $(JOBS)

bench: deps bench-deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVANE_BENCH=ON $(LAUNCHER)
	cmake --build build-bench -j $(JOBS) --target benchmarks
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Each fuzz target runs FUZZ_SECONDS (FUZZ_TARGETS="a b" picks some); new
# inputs gather in build-fuzz/corpus, findings in build-fuzz/artifacts.
fuzz: deps fuzz-deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DLORVANE_FUZZ=ON -DLORVANE_TESTS=OFF $(LAUNCHER)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run_fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# CI: the fuzz targets compile and link with clang, so they cannot rot; they
# are not run (the test tree replays their seeds). Unoptimised, without debug
# information and without instrumentation, to stay quick.
fuzz-build: deps fuzz-deps
	cmake -S . -B build-fuzz-ci -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DLORVANE_FUZZ=ON -DLORVANE_FUZZ_INSTRUMENT=OFF -DLORVANE_TESTS=OFF $(LAUNCHER)
	cmake --build build-fuzz-ci -j $(JOBS) --target fuzz_targets

run: build
	./build/lorvane $(ARGS)

clean:
	rm -rf build build-test build-release-test build-bench build-fuzz build-fuzz-ci
