# Builds one engine program with nothing but make and a C++20 compiler, for testing frameworks
# (OpenBench and its kind), which build every engine they test with "make -j EXE=<path>" at the
# top of its sources, on machines where nothing may be installed. CMake stays the build of the
# tests, the tools and the engines users run; this file compiles the same engine from the same
# sources with the same flags, so that its "bench" prints the same signature.
#
#   make -j EXE=PATH [CXX=g++|clang++] [ARCH=avx2|bmi2|base] [EVALFILE=NET] [TUNE=1]
#       the engine program at PATH (default ./morvath)
#   make -j pgo EXE=PATH ...
#       the same, profile-guided: an instrumented build runs "bench" to record where the time
#       goes, then the final build reads that record (g++; clang++ when llvm-profdata is there)
#   make clean
#       removes what this file built (build/make-*)
#
# ARCH: the CPU variant, by default the best one this machine's processor runs (as
# scripts/cpu-variant.sh decides). A compiler that builds for another processor family than x86
# gets no processor flags at all: a portable build, ARCH "portable".
# EVALFILE: a network file to build in instead of the one in eval/networks/.
# TUNE=1: the tune build, whose search constants are UCI options for SPSA tuning and whose "spsa"
# command lists them as OpenBench's SPSA input (search/search_parameters.h).
# CXXFLAGS and LDFLAGS, when given, come after this file's own flags, so they can override them
# (CI builds with CXXFLAGS=-O1 to check the Makefile quickly; the engine is then slower, not
# different: its bench signature stays the same).

EXE ?= morvath

compiler_version := $(shell $(CXX) --version 2>/dev/null)
ifeq ($(compiler_version),)
$(error no C++ compiler '$(CXX)': name one with CXX=...)
endif
ifneq ($(findstring clang,$(compiler_version)),)
compiler := clang
else
compiler := gcc
endif

# The variant: what the processor's flags allow, on x86; nothing to choose elsewhere. Only an ARCH
# given to make counts: some systems export one into every shell, naming the machine ("x86_64").
ifeq ($(origin ARCH),environment)
ARCH :=
endif
target_machine := $(shell $(CXX) -dumpmachine 2>/dev/null)
ifneq ($(filter x86_64-% amd64-%,$(target_machine)),)
cpu_flags := $(shell grep -m1 '^flags' /proc/cpuinfo 2>/dev/null)
ifneq ($(ARCH),)
else ifeq ($(words $(filter avx2 popcnt bmi1,$(cpu_flags))),3)
ARCH := avx2
else ifeq ($(words $(filter bmi2 popcnt bmi1,$(cpu_flags))),3)
ARCH := bmi2
else
ARCH := base
endif
arch_choices := avx2 bmi2 base portable
else
ARCH := $(or $(ARCH),portable)
arch_choices := portable
endif
ifeq ($(filter $(ARCH),$(arch_choices)),)
$(error ARCH=$(ARCH): this compiler ($(target_machine)) builds $(arch_choices))
endif
arch_flags_avx2 := -mavx2 -mpopcnt -mbmi
arch_flags_bmi2 := -msse4.1 -mpopcnt -mbmi -mbmi2
arch_flags_base := -msse4.1 -mno-popcnt -mno-bmi -mno-bmi2 -mno-lzcnt -mno-avx
arch_flags_portable :=

# The flags of CMake's release build (CMakeLists.txt), warnings aside: a newer compiler's new
# warning must not stop a build on a testing machine.
flags := -std=c++20 -O3 -DNDEBUG -ffp-contract=off -pthread -Wall -Wextra $(arch_flags_$(ARCH)) -I.
ifeq ($(compiler),clang)
# The attack tables are computed by the compiler; each takes more steps than clang's default allows.
flags += -fconstexpr-steps=16777216
endif
# Windows, through MinGW-w64 (natively or as a cross compiler): one .exe that needs no DLL beside
# it; and since GCC cannot align the stack for AVX there, the assembler makes every aligned vector
# move an unaligned one (as cmake/mingw-w64.cmake does).
ifneq ($(findstring mingw,$(target_machine)),)
exe_suffix := .exe
flags += -Wa,-muse-unaligned-vector-move
link_flags := -static
endif
ifneq ($(filter 1 yes on ON,$(TUNE)),)
flags += -DMORVATH_TUNE=1
tune_suffix := -tune
endif
# Set by the pgo target for its two builds.
profile_flags :=

# One folder of objects per variant and compiler (the pgo target names its own).
ifneq ($(origin BUILD),command line)
BUILD := build/make-$(ARCH)-$(notdir $(lastword $(CXX)))$(tune_suffix)
endif

# The network built in: EVALFILE, or the one file in eval/networks/.
ifneq ($(EVALFILE),)
network := $(abspath $(EVALFILE))
network_problem := $(if $(wildcard $(network)),,EVALFILE=$(EVALFILE): no such file)
else
network := $(abspath $(wildcard eval/networks/*.mvnn))
network_problem := $(if $(filter 1,$(words $(network))),,eval/networks/ must hold exactly one .mvnn \
  file, not $(words $(network)); or name one with EVALFILE=...)
endif
ifneq ($(words $(network)),1)
network_problem := $(or $(network_problem),the network's path must not contain spaces: $(network))
endif

sources := $(filter-out app/main.cpp,$(wildcard board/*.cpp movegen/*.cpp eval/*.cpp search/*.cpp \
  uci/*.cpp dorn/*.cpp training/*.cpp app/*.cpp)) app/main.cpp
objects := $(sources:%.cpp=$(BUILD)/%.o)
engine := $(BUILD)/morvath$(exe_suffix)

.PHONY: all pgo clean
all: $(engine)
	@mkdir -p "$(dir $(EXE))"
	cp $(engine) "$(EXE)"

ifeq ($(filter clean,$(MAKECMDGOALS)),)
ifneq ($(network_problem),)
$(error $(network_problem))
endif
# Every object depends on the command line that compiled it, and the built-in network's object on
# the network's path: a file holding each, rewritten only when it changes, so that another compiler,
# variant, profile or network rebuilds what it must (and only that).
command_line := $(CXX) $(flags) $(profile_flags) $(CXXFLAGS) $(LDFLAGS)
$(shell mkdir -p $(BUILD) && \
  if [ "$$(cat $(BUILD)/command-line 2>/dev/null)" != '$(command_line)' ]; then \
    echo '$(command_line)' > $(BUILD)/command-line; fi && \
  if [ "$$(cat $(BUILD)/network 2>/dev/null)" != '$(network)' ]; then \
    echo '$(network)' > $(BUILD)/network; fi)
endif

$(engine): $(objects)
	$(CXX) $(flags) $(profile_flags) $(CXXFLAGS) $(objects) $(link_flags) $(LDFLAGS) -o $@

$(BUILD)/%.o: %.cpp $(BUILD)/command-line
	@mkdir -p $(dir $@)
	$(CXX) $(flags) $(profile_flags) $(CXXFLAGS) -MMD -MP -c $< -o $@

# The assembler reads the network file itself (.incbin): the compiler's dependency list misses it.
$(BUILD)/eval/builtin_network.o: flags += -DMORVATH_NETWORK_FILE='"$(network)"'
$(BUILD)/eval/builtin_network.o: $(network) $(BUILD)/network

-include $(objects:.o=.d)

# Profile-guided: both builds compile into one folder, so that each object finds its own profile.
pgo_build := $(BUILD)-pgo
ifeq ($(compiler),gcc)
profile_generate := -fprofile-generate
profile_use := -fprofile-use -fprofile-correction -Wno-missing-profile
profile_merge := true
else
LLVM_PROFDATA ?= $(shell command -v llvm-profdata || $(CXX) -print-prog-name=llvm-profdata)
profile_generate := -fprofile-instr-generate=$(abspath $(pgo_build))/bench-%p.profraw
profile_use := -fprofile-instr-use=$(abspath $(pgo_build))/bench.profdata \
  -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date
profile_merge := $(LLVM_PROFDATA) merge -output=$(pgo_build)/bench.profdata $(pgo_build)/bench-*.profraw
endif

pgo:
ifeq ($(compiler),clang)
	@command -v $(LLVM_PROFDATA) >/dev/null || { echo "make pgo with clang needs llvm-profdata" \
	  "(from LLVM, or name it with LLVM_PROFDATA=...); g++ needs nothing more" >&2; exit 1; }
endif
	rm -f $(pgo_build)/bench-*.profraw $(pgo_build)/bench.profdata
	find $(pgo_build) -name '*.gcda' -delete 2>/dev/null || true
	$(MAKE) --no-print-directory all ARCH=$(ARCH) BUILD=$(pgo_build) \
	  'profile_flags=$(profile_generate)' EXE=$(pgo_build)/morvath-instrumented
	$(pgo_build)/morvath-instrumented bench > /dev/null
	$(profile_merge)
	$(MAKE) --no-print-directory all ARCH=$(ARCH) BUILD=$(pgo_build) \
	  'profile_flags=$(profile_use)' EXE="$(EXE)"

clean:
	rm -rf build/make-*
