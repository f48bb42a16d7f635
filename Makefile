# make run  : builds KORAX and assembles the shipped example, then links a program of three objects
# make test : builds KORAX and runs every test, also under the sanitizers
# make bench: times KORAX beside GNU as for AVR and the floor program (not part of make test);
#             SHARED=DIR names the shared bench directory when it is not beside the repository,
#             README=bench/README.md writes the figures into that file
# make fuzz : runs the three libFuzzer targets for FUZZ_TIME seconds in all (clang needed)
# make install: builds KORAX and installs it, stripped, below PREFIX (default /usr/local), within DESTDIR
# make package: builds KORAX and its Debian packages, build/korax_3.90_<arch>.deb and
#               build/korax-gui_3.90_<arch>.deb (when the desktop program is built)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_TIME ?= 60
FUZZ_BUILD ?= $(BUILD)-fuzz
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test test-sanitize test-fuzz fuzz bench install package clean

all: build

deps:
	@./.ci/deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target korax brexlo
	./$(BUILD)/korax examples/counter14.asm; status=$$?; \
	  echo "exit code $$status; outputs beside examples/counter14.asm"; [ $$status = 0 ] || exit $$status
	cd examples/link && ../../$(BUILD)/korax /q /o main14.asm && ../../$(BUILD)/korax /q /o math14.asm && \
	  ../../$(BUILD)/korax /q /o ../cinit14.asm && ../../$(BUILD)/brexlo main14.O math14.O ../cinit14.O; status=$$?; \
	  echo "exit code $$status; three objects linked into examples/link/main14.HEX"; exit $$status

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize
	$(MAKE) test-fuzz

test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DKORAX_SANITIZE=ON >/dev/null
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

# A short fuzzing run where clang is at hand; any crash fails it.
test-fuzz:
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) fuzz FUZZ_TIME=60; \
	  else echo "korax: clang++ not found: the fuzzing run is skipped (apt-get install clang)"; fi

# The three targets share FUZZ_TIME: the assembler (seeded with every source of
# tests/golden, examples and fuzz/seeds), the object reader with the dump (seeded with the
# object files the fuzz build's korax makes of those sources with /o) and the linker
# (seeded with the objects of examples, examples/link and tests/link/sources). New finds
# stay in $(FUZZ_BUILD)/corpus, objcorpus and linkcorpus for the next run, crashes land in
# $(FUZZ_BUILD)/crashes.
FUZZ_EACH = $(shell echo $$(( $(FUZZ_TIME) / 3 > 0 ? $(FUZZ_TIME) / 3 : 1 )))
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORAX_FUZZ=ON \
	  -DKORAX_TESTS=OFF -DKORAX_GUI=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target korax_fuzz korax_fuzz_objdump brexlo_fuzz korax
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/objcorpus $(FUZZ_BUILD)/linkcorpus $(FUZZ_BUILD)/crashes
	cp tests/golden/*.asm tests/golden/*.inc examples/*.asm fuzz/seeds/*.asm $(FUZZ_BUILD)/corpus/
	ASAN_OPTIONS=detect_leaks=0 sh fuzz/seed_objects.sh $(FUZZ_BUILD)/korax $(FUZZ_BUILD)/objcorpus \
	  tests/golden examples
	ASAN_OPTIONS=detect_leaks=0 sh fuzz/seed_objects.sh $(FUZZ_BUILD)/korax $(FUZZ_BUILD)/linkcorpus \
	  examples examples/link tests/link/sources
	ASAN_OPTIONS=detect_leaks=0 ./$(FUZZ_BUILD)/korax_fuzz -max_total_time=$(FUZZ_EACH) -timeout=60 \
	  -max_len=16384 -dict=fuzz/korax.dict -artifact_prefix=$(FUZZ_BUILD)/crashes/ -print_final_stats=1 \
	  $(FUZZ_BUILD)/corpus
	ASAN_OPTIONS=detect_leaks=0 ./$(FUZZ_BUILD)/korax_fuzz_objdump -max_total_time=$(FUZZ_EACH) -timeout=60 \
	  -max_len=65536 -artifact_prefix=$(FUZZ_BUILD)/crashes/objdump- -print_final_stats=1 \
	  $(FUZZ_BUILD)/objcorpus
	ASAN_OPTIONS=detect_leaks=0 ./$(FUZZ_BUILD)/brexlo_fuzz -max_total_time=$(FUZZ_EACH) -timeout=60 \
	  -max_len=65536 -artifact_prefix=$(FUZZ_BUILD)/crashes/link- -print_final_stats=1 \
	  $(FUZZ_BUILD)/linkcorpus

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target korax
	@command -v avr-as >/dev/null 2>&1 || { [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && \
	  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq binutils-avr; } || \
	  echo "korax: avr-as is missing (apt-get install binutils-avr); its rows are skipped" >&2; }
	python3 bench/compare.py --korax $(BUILD)/korax $(if $(SHARED),--shared $(SHARED)) $(if $(README),--readme $(README))

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(FUZZ_BUILD)
