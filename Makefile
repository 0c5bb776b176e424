SHELL := /bin/bash
# make run    build and start quorvin in ./run (a working folder git ignores)
# make test   install what the tests need, build with -Werror, run every test,
#             then the unit tests again under ASan and UBSan
# make bench  build and run the benchmarks
# make install PREFIX=/usr/local

PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The end-to-end tests run real programs against real time (tmux panes,
# lrzsz, telnetd, transfers of 20 MB): at most this many at once, so that a
# machine's load does not become a test's time-out.
E2E_JOBS ?= $(shell n=$(JOBS); [ $$n -gt 4 ] && n=4; echo $$n)
BUILD ?= build
BUILD_SAN ?= build-san
BUILD_BENCH ?= build-bench
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 5

BUILD_DEBS := cmake g++ pkg-config libncurses-dev libtelnet-dev libasound2-dev
TEST_DEBS := $(BUILD_DEBS) clang-format libgtest-dev tmux socat lrzsz inetutils-telnetd clang libclang-rt-dev locales openssl dialog vim less procps
BENCH_DEBS := $(BUILD_DEBS) libbenchmark-dev tmux socat picocom lrzsz openssl inetutils-telnetd

.PHONY: all run test bench fuzz install deps-build deps-test deps-bench clean

all: $(BUILD)/quorvin

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DQUORVIN_WERROR=ON

$(BUILD)/quorvin: deps-build $(BUILD)/Makefile FORCE
	cmake --build $(BUILD) -j $(JOBS)

FORCE:

run: $(BUILD)/quorvin
	mkdir -p run
	cd run && ../$(BUILD)/quorvin $(ARGS)

test: deps-test
	scripts/check-format
	cmake -S . -B $(BUILD) -DQUORVIN_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	scripts/check-layers $(BUILD)
	scripts/check-code-map
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e
	cd $(BUILD) && ctest --output-on-failure -j $(E2E_JOBS) -L e2e
	cmake -S . -B $(BUILD_SAN) -DQUORVIN_WERROR=ON -DQUORVIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_SAN) -j $(JOBS) --target quorvin_tests
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit
	$(MAKE) --no-print-directory fuzz

# Every fuzz target for FUZZ_SECONDS, built with clang.
fuzz: deps-test
	CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DQUORVIN_FUZZ=ON -DQUORVIN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	for f in $(BUILD_FUZZ)/fuzz/*_fuzz; do \
	  echo "fuzzing $$(basename $$f) for $(FUZZ_SECONDS)s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 -print_final_stats=0 2>&1 | tail -1; \
	  [ "$${PIPESTATUS[0]}" = 0 ] || exit 1; \
	done

bench: deps-bench
	cmake -S . -B $(BUILD_BENCH) -DQUORVIN_WERROR=ON -DQUORVIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	$(BUILD_BENCH)/bench/quorvin_bench
	for s in bench/*.sh; do [ -f "$$s" ] && bash "$$s" $(BUILD_BENCH)/quorvin || exit 1; done

install: $(BUILD)/quorvin
	install -d $(DESTDIR)$(PREFIX)/bin
	install -m 755 $(BUILD)/quorvin $(DESTDIR)$(PREFIX)/bin/quorvin

deps-build:
	@scripts/ensure-debs $(BUILD_DEBS)
deps-test:
	@scripts/ensure-debs $(TEST_DEBS)
deps-bench:
	@scripts/ensure-debs $(BENCH_DEBS)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_BENCH) $(BUILD_FUZZ)
