# Lorvane build entry points. Every target first installs what is missing.
PACKAGES := cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
  libpng-dev libjpeg62-turbo-dev libzstd-dev zlib1g-dev libpcre2-dev \
  libsane-dev libsane1 fonts-noto-cjk xvfb xauth libgtest-dev libgmock-dev \
  libbenchmark-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)

.PHONY: deps build test bench run clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLORVANE_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVANE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target benchmarks
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

run: build
	./build/lorvane $(ARGS)

clean:
	rm -rf build build-test build-bench
