// The tree search as the engine runs it, compiled once into the core library. Every thread of
// every program (the engine, the bench) calls this one copy rather than its own instance of the
// template, so a profile taken with the bench is the profile of every thread's search.
#include "search/deepening.h"

namespace varnel::algorithm::detail {

template int negamax(chessboard&, default_search_control&, alpha_beta_pruning<int>,
                     engine::abort_search, unsigned, unsigned);
template int negamax(chessboard&, default_search_control&, alpha_beta_pruning<int>, never_abort,
                     unsigned, unsigned);

} // namespace varnel::algorithm::detail
