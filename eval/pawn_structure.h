#pragma once
// Pawn structure by set operations: every set below is a few shifts and masks of the two pawn
// bitboards, so no pawn is visited one by one. "North" is towards rank 8.
#include "board/bitboard.h"
#include "board/types.h"
#include "movegen/attacks.h"

#include <array>

namespace varnel::eval {

// The squares of b and every square north (south) of them on their files.
constexpr bitboard::plain fill_north(bitboard::plain b) {
    std::uint64_t w = b.word;
    w |= w << 8;
    w |= w << 16;
    w |= w << 32;
    return bitboard::plain(w);
}
constexpr bitboard::plain fill_south(bitboard::plain b) {
    std::uint64_t w = b.word;
    w |= w >> 8;
    w |= w >> 16;
    w |= w >> 32;
    return bitboard::plain(w);
}

// Forward in the direction side c's pawns move, from the square itself onwards.
constexpr bitboard::plain fill_forward(bitboard::plain b, side c) {
    return c == white ? fill_north(b) : fill_south(b);
}

// What one side's pawns mean for the evaluation.
struct pawn_sets {
    bitboard::plain attacks;     // squares diagonally in front of the pawns
    bitboard::plain attack_span; // squares a pawn of this side can ever attack
    bitboard::plain files;       // whole files holding a pawn of this side
    bitboard::plain isolated;    // no own pawn on a neighbouring file
    bitboard::plain doubled;     // another own pawn behind it on its file
    bitboard::plain passed;      // no enemy pawn in front on its own or a neighbouring file
    bitboard::plain backward;    // stop square held by an enemy pawn and no own pawn to cover it
    bitboard::plain outposts;    // in the enemy half, covered by own pawns, out of enemy pawn reach
};

constexpr std::array<pawn_sets, 2> compute_pawn_sets(bitboard::plain white_pawns,
                                                     bitboard::plain black_pawns) {
    std::array<bitboard::plain, 2> const pawns{white_pawns, black_pawns};
    std::array<pawn_sets, 2> sets{};
    // Squares strictly in front of each side's pawns on their files.
    std::array<bitboard::plain, 2> const front{fill_north(white_pawns.north()),
                                               fill_south(black_pawns.south())};
    for (side c : {white, black}) {
        auto& s = sets[c];
        s.attacks = pawn_attacks(pawns[c], c);
        s.attack_span = fill_forward(s.attacks, c);
        s.files = fill_north(pawns[c]) | fill_south(pawns[c]);
        s.isolated = pawns[c] - (s.files.east() | s.files.west());
        s.doubled = pawns[c] & front[c];
    }
    for (side c : {white, black}) {
        side const e = opponent(c);
        auto& s = sets[c];
        s.passed = pawns[c] - (front[e] | sets[e].attack_span);
        bitboard::plain const weak_stops = sets[e].attacks - s.attack_span;
        s.backward = pawns[c] & (c == white ? weak_stops.south() : weak_stops.north());
        // White's outposts lie on ranks 5 to 8, Black's on ranks 1 to 4.
        bitboard::plain const enemy_half(c == white ? 0xFFFFFFFF00000000ull
                                                    : 0x00000000FFFFFFFFull);
        s.outposts = (s.attacks - sets[e].attack_span) & enemy_half;
    }
    return sets;
}

// The squares in front of a king where its shelter pawns stand, by the king's square: the
// king's file and its neighbours, one rank (first) and two ranks (second) ahead from its side's
// view; empty when that rank is off the board.
struct pawnshield_mask_set {
    std::array<std::array<bitboard::plain, 64>, 2> first;  // [side][king square]
    std::array<std::array<bitboard::plain, 64>, 2> second; // [side][king square]
};

constexpr pawnshield_mask_set compute_pawnshield_masks() {
    pawnshield_mask_set masks{};
    for (int s = 0; s < 64; ++s) {
        int const file = s & 7;
        int const rank = s >> 3;
        auto ahead = [&](int r) {
            bitboard::plain m{};
            if (r < 0 || r > 7) return m;
            for (int f = file - 1; f <= file + 1; ++f)
                if (f >= 0 && f <= 7) m.set(make_square(f, r));
            return m;
        };
        masks.first[white][s] = ahead(rank + 1);
        masks.first[black][s] = ahead(rank - 1);
        masks.second[white][s] = ahead(rank + 2);
        masks.second[black][s] = ahead(rank - 2);
    }
    return masks;
}

} // namespace varnel::eval
