#pragma once
// A search control with a transposition cache of its own, for tests that search without an
// engine (the engine owns the cache every thread's control searches through).
#include "search/search_control.h"
#include "search/transposition_cache.h"

namespace varnel::testing {

struct cached_control {
    transposition_cache cache;
    default_search_control control;

    cached_control() { control.use_cache(cache); }
    cached_control(cached_control const&) = delete;
    cached_control& operator=(cached_control const&) = delete;
};

} // namespace varnel::testing
