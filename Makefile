# make run  : builds KORAX and assembles the shipped example
# make test : builds KORAX and runs every test, also under the sanitizers
# make bench: times KORAX beside GNU as for AVR and the floor program (not part of make test)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test test-sanitize bench clean

all: build

deps:
	@./.ci/deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target korax
	./$(BUILD)/korax examples/counter14.asm; status=$$?; \
	  echo "exit code $$status; outputs beside examples/counter14.asm"; exit $$status

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize

test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DKORAX_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target korax
	@command -v avr-as >/dev/null 2>&1 || { [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && \
	  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq binutils-avr; } || \
	  echo "korax: avr-as is missing (apt-get install binutils-avr); its rows are skipped" >&2; }
	python3 bench/compare.py --korax $(BUILD)/korax

clean:
	rm -rf $(BUILD) $(BUILD)-asan
