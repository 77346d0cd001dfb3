# make build: set-up and build everything into build/ (nothing is run)
# make run:   set-up, build and start the launcher
# make test:  set-up, build and run every test suite
# make screenshots: set-up, build and capture every screen of the real window into build/screenshots/
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all setup build ui run test test-cpp test-ui bench clean screenshots

all: build

setup:
	@bash scripts/setup.sh

ui: setup
	@if [ -f ui/package.json ]; then cd ui && npm run build --silent; fi

build: setup ui
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

run: build
	./build/vorn-launcher

test-ui: build
	@if [ -f ui/package.json ]; then cd ui && npm test --silent; fi

test-cpp: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The C++ suite runs last so that its summary closes the output.
test: test-ui test-cpp

screenshots: build
	bash tests/shell/screenshots.sh build

bench: build
	cmake --build build --target benchmarks

clean:
	rm -rf build ui/dist
