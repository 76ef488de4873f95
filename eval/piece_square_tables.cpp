#include "eval/tables.h"

// The piece-square tables, one board diagram per piece and phase: rank 8 at the top, files a to
// h from left to right, seen from White. Black's half is built by mirroring the ranks.
//
// Every value holds the piece's material. The evaluation blends the two tables as
// x E + (1 - x) D with x = phase / 188, and x is 314/188 with all the pieces on the board, so
// the default table D weighs in negatively in the middle game: a square is worth
// E + (x - 1)(E - D) there and E in a pawn ending. morvath-evaltables prints what they come to at
// any phase.
//
// The pawn's second and seventh ranks, the knight's first rank in D, the king's first rank and
// its fourth in E are fixed; the other values were fitted to self-play games by morvath-tune,
// which rewrites the numbers below in place (README, "Tuning"). Squares the data hardly reach
// (a pawn on h3 in a queen ending) keep their hand-set values.

namespace varnel::eval {

namespace {

using diagram = std::array<int, 64>;

// clang-format off
constexpr diagram default_pawn{
      101,   101,   101,   101,   101,   101,   101,   101,
      561,   491,   475,   359,   472,   414,   692,   756,
      384,   422,   296,   204,   217,   317,   379,   441,
      256,   233,   185,   153,   112,   200,   179,   246,
      194,   230,   132,   108,   118,   110,   215,   186,
      171,   163,   144,   196,   159,   177,   130,   161,
      181,   125,   159,   157,   166,    52,    23,   129,
      101,   101,   101,   101,   101,   101,   101,   101,
};

constexpr diagram default_knight{
      300,   456,   423,   244,   169,   283,   171,   259,
      393,   335,   259,   193,   301,   191,   374,   318,
      286,   309,   276,   205,   150,   263,   217,    41,
      223,   309,   324,   286,   277,   267,   317,   262,
      324,   404,   322,   344,   341,   317,   325,   192,
      300,   370,   296,   345,   346,   275,   261,   234,
      475,   421,   289,   274,   285,   265,   198,   207,
      466,   173,   318,   266,   207,   235,   160,   126,
};

constexpr diagram default_bishop{
      466,   409,   377,   471,   421,   471,   448,   433,
      431,   343,   440,   413,   389,   415,   352,   363,
      450,   399,   421,   248,   327,   346,   322,   394,
      395,   399,   346,   374,   378,   410,   398,   390,
      268,   321,   367,   386,   266,   379,   400,   386,
      314,   322,   353,   355,   387,   404,   277,   277,
      318,   299,   326,   317,   327,   288,   203,   320,
      410,   471,   283,   371,   322,   342,   212,   303,
};

constexpr diagram default_rook{
      658,   730,   737,   743,   658,   761,   681,   692,
      757,   787,   658,   658,   658,   658,   726,   750,
      817,   717,   675,   658,   658,   684,   658,   777,
      837,   805,   780,   748,   665,   663,   744,   801,
      789,   894,   821,   787,   717,   796,   795,   789,
      827,   723,   845,   818,   750,   744,   730,   805,
      715,   715,   699,   799,   695,   759,   695,   752,
      772,   701,   737,   709,   680,   675,   711,   799,
};

constexpr diagram default_queen{
      491,   362,   378,   472,   450,   355,   491,   475,
      486,   491,   491,   491,   471,   439,   279,   461,
      349,   332,   456,   282,   472,   468,   393,   491,
      372,   452,   491,   482,   464,   491,   372,   486,
      315,   413,   488,   486,   479,   476,   490,   477,
      303,   279,   473,   364,   455,   402,   313,   471,
      385,   258,   225,   325,   210,   189,   410,   378,
      382,   156,   212,   197,   169,   262,   314,   323,
};

constexpr diagram default_king{
    10164, 10004, 10145, 10218,  9765,  9779, 10049, 10088,
    10137, 10218, 10206, 10218, 10218, 10218, 10194, 10218,
    10179, 10191, 10185, 10218, 10206, 10192, 10167, 10218,
    10001, 10083, 10208, 10201, 10210, 10217, 10183, 10196,
    10019,  9997, 10132, 10196, 10208, 10150, 10109, 10078,
     9992, 10034, 10120, 10139, 10164, 10135, 10050, 10058,
     9968, 10066, 10035, 10085, 10090,  9987,  9976,  9977,
     9878,  9828,  9918, 10132, 10149, 10057,  9881,  9842,
};

constexpr diagram endgame_pawn{
      101,   101,   101,   101,   101,   101,   101,   101,
      351,   332,   308,   271,   302,   284,   356,   381,
      231,   243,   198,   175,   170,   202,   210,   237,
      160,   152,   133,   124,   115,   133,   135,   146,
      127,   136,   109,   103,   107,   101,   128,   119,
      120,   114,   107,   125,   116,   117,   106,   111,
      120,   102,   111,   110,   117,    86,    75,    95,
      101,   101,   101,   101,   101,   101,   101,   101,
};

constexpr diagram endgame_knight{
      256,   331,   354,   314,   297,   334,   277,   256,
      341,   337,   338,   331,   343,   327,   357,   328,
      326,   356,   353,   342,   329,   350,   331,   258,
      299,   351,   368,   359,   361,   349,   351,   331,
      338,   364,   360,   371,   371,   357,   345,   304,
      320,   357,   345,   362,   367,   343,   330,   297,
      369,   364,   322,   329,   334,   321,   309,   284,
      353,   275,   315,   324,   302,   296,   273,   258,
};

constexpr diagram endgame_bishop{
      399,   388,   373,   396,   390,   399,   399,   399,
      399,   372,   399,   399,   399,   396,   379,   355,
      399,   395,   399,   361,   377,   386,   365,   399,
      384,   399,   381,   399,   399,   399,   399,   384,
      358,   374,   390,   399,   355,   399,   394,   380,
      368,   370,   386,   381,   396,   398,   367,   345,
      365,   365,   367,   371,   370,   357,   330,   351,
      392,   394,   350,   376,   365,   365,   328,   347,
};

constexpr diagram endgame_rook{
      610,   631,   635,   639,   620,   637,   623,   628,
      645,   651,   621,   620,   623,   622,   639,   646,
      649,   623,   613,   608,   611,   621,   614,   636,
      653,   641,   639,   632,   606,   610,   623,   639,
      636,   662,   647,   635,   615,   635,   631,   629,
      640,   613,   651,   638,   618,   623,   613,   637,
      606,   606,   612,   634,   606,   628,   606,   606,
      623,   606,   625,   616,   607,   608,   608,   624,
};

constexpr diagram endgame_queen{
      889,   858,   867,   898,   892,   851,   892,   880,
      889,   899,   895,   897,   899,   893,   832,   899,
      846,   843,   886,   838,   898,   899,   877,   898,
      850,   880,   891,   899,   894,   898,   859,   899,
      832,   862,   899,   899,   899,   897,   899,   895,
      823,   822,   893,   855,   890,   872,   845,   882,
      848,   806,   800,   842,   801,   794,   875,   857,
      860,   777,   792,   791,   781,   810,   823,   802,
};

constexpr diagram endgame_king{
     9914,  9968, 10032, 10055,  9914,  9914,  9962, 10008,
     9991, 10055, 10055, 10055, 10055, 10053, 10055, 10031,
    10031, 10055, 10055, 10055, 10055, 10055, 10055, 10049,
     9985, 10024, 10046, 10055, 10049, 10055, 10040, 10029,
     9983,  9980, 10034, 10050, 10055, 10031, 10018,  9988,
     9969,  9994, 10020, 10034, 10037, 10025, 10005,  9987,
     9974, 10008, 10000, 10012, 10013,  9989,  9989,  9981,
     9932,  9943,  9974, 10022, 10026, 10007,  9961,  9935,
};

// clang-format on

// Diagram order (rank 8 first) to square order (a1 first), and White's half mirrored for Black.
constexpr piece_square_table build(std::array<diagram, 6> const& white_diagrams) {
    piece_square_table t{};
    for (int p = 0; p < 6; ++p) {
        for (int s = 0; s < 64; ++s) {
            int const v = white_diagrams[p][(7 - (s >> 3)) * 8 + (s & 7)];
            t[white][p][s] = v;
            t[black][p][s ^ 56] = v;
        }
    }
    return t;
}

} // namespace

piece_square_table const& get_default_piece_square_table() {
    static constexpr piece_square_table tables = build(
        {default_pawn, default_knight, default_bishop, default_rook, default_queen, default_king});
    return tables;
}

piece_square_table const& get_endgame_piece_square_table() {
    static constexpr piece_square_table tables = build(
        {endgame_pawn, endgame_knight, endgame_bishop, endgame_rook, endgame_queen, endgame_king});
    return tables;
}

} // namespace varnel::eval
