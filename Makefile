# One-command set-up, build, run and test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# TESTS=OFF builds only the program, and set-up installs none of the packages of the tests and
# benchmarks. Left empty, a build folder keeps what it was configured with (both, for a new one).
TESTS ?=

.PHONY: setup build run prepare-run test test-asan bench clean

setup:
	./scripts/setup.sh $(BUILD) $(TESTS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(TESTS),-DKAVREL_BUILD_TESTS=$(TESTS))

build: setup $(BUILD)/build.ninja
	$(if $(TESTS),cmake -S . -B $(BUILD) -DKAVREL_BUILD_TESTS=$(TESTS) $(if $(WERROR),-DKAVREL_WERROR=$(WERROR)) >/dev/null)
	cmake --build $(BUILD) -j $(JOBS)

# Prepares the working folder run/ with freshly made sample databases.
prepare-run: build
	@if [ ! -f run/db/KavrelDB.edb ]; then \
		$(BUILD)/bin/kavrel-db create run --exe-dir $(BUILD)/bin; \
	fi
	@echo "Working folder run/ is ready."

# The build folder may be given relative to this folder or as an absolute path.
run: prepare-run
	cd run && $(abspath $(BUILD))/bin/KavrelUtility

# The tests need their packages and a build that has them; the test builds turn every warning of
# the project's own code into an error.
test test-asan bench: TESTS = ON
test: WERROR = ON

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVREL_SANITIZE=ON -DKAVREL_BUILD_TESTS=ON -DKAVREL_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure --no-tests=error -j $(JOBS)

# Every benchmark in full, then every figure of the run together.
bench: build
	rm -f $(BUILD)/bench/figures.txt
	for b in $(BUILD)/bench/*_bench; do KAVREL_BENCH_FIGURES=$(abspath $(BUILD))/bench/figures.txt $$b || exit 1; done
	@echo; echo "Figures of this run:"; cat $(BUILD)/bench/figures.txt

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
