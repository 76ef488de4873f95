# For testing frameworks (OpenBench and its kind), which build every engine they test with
# "make -j EXE=<path>" at the top of its sources: this runs the optimised build users get
# (scripts/build-optimised.sh, all three CPU variants into build/release) and copies the variant
# this machine's processor runs best (scripts/cpu-variant.sh) to EXE. CMake stays the build
# system; this file only starts it. A compiler given as CXX=... reaches CMake through the
# environment, on the first build of build/release.
#   make                 the engines in build/release/bin, as scripts/play.sh builds them
#   make EXE=<path>      and the best of them for this machine copied to <path>
BUILD_DIR := build/release

.PHONY: all
all:
	bash scripts/setup.sh
	bash scripts/build-optimised.sh "$(CURDIR)/$(BUILD_DIR)"
ifneq ($(EXE),)
	cp "$(BUILD_DIR)/bin/morvath-$$(bash scripts/cpu-variant.sh)" "$(EXE)"
endif
