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
      346,   380,   283,   204,   221,   336,   321,   428,
      238,   253,   175,   162,   115,   187,   159,   233,
      182,   212,   147,   108,   136,   105,   206,   179,
      171,   141,   148,   183,   161,   157,   125,   142,
      181,   125,   159,   157,   166,    52,    23,   129,
      101,   101,   101,   101,   101,   101,   101,   101,
};

constexpr diagram default_knight{
      296,   336,   379,   232,   254,   262,   248,   237,
      331,   309,   269,   229,   260,   206,   354,   225,
      314,   285,   279,   208,   152,   298,   296,   102,
      198,   274,   309,   279,   260,   282,   285,   283,
      369,   375,   358,   342,   335,   293,   344,   277,
      263,   373,   288,   321,   360,   267,   303,   237,
      413,   359,   209,   277,   311,   252,   176,   191,
      466,   173,   318,   266,   207,   235,   160,   126,
};

constexpr diagram default_bishop{
      465,   348,   340,   432,   367,   429,   424,   415,
      451,   289,   382,   397,   387,   410,   352,   268,
      452,   408,   408,   235,   315,   374,   260,   381,
      449,   393,   312,   369,   352,   395,   393,   416,
      358,   279,   355,   386,   283,   371,   406,   397,
      302,   310,   362,   356,   395,   404,   320,   287,
      271,   306,   302,   317,   339,   298,   203,   351,
      372,   462,   285,   405,   311,   343,   184,   253,
};

constexpr diagram default_rook{
      706,   844,   839,   776,   715,   811,   851,   778,
      828,   827,   673,   818,   773,   658,   816,   811,
      879,   810,   740,   749,   780,   854,   797,   887,
      876,   863,   847,   714,   772,   862,   876,   887,
      882,   893,   864,   819,   832,   894,   894,   894,
      894,   808,   894,   891,   813,   844,   792,   869,
      820,   771,   814,   830,   741,   887,   678,   826,
      830,   731,   808,   769,   748,   753,   754,   842,
};

constexpr diagram default_queen{
      472,   416,   419,   450,   469,   383,   491,   463,
      491,   491,   491,   491,   464,   404,   371,   482,
      417,   476,   428,   362,   482,   490,   447,   479,
      426,   490,   491,   485,   455,   491,   356,   491,
      420,   419,   491,   484,   490,   489,   491,   491,
      388,   405,   491,   479,   479,   430,   401,   464,
      434,   378,   325,   406,   363,   394,   425,   454,
      425,   366,   362,   370,   376,   375,   406,   401,
};

constexpr diagram default_king{
    10218, 10131, 10123, 10140, 10154, 10167, 10201, 10161,
    10169, 10217, 10138, 10218, 10218, 10218, 10141, 10218,
    10177, 10210, 10166, 10218, 10218, 10218, 10199, 10218,
    10092, 10112, 10206, 10173, 10191, 10194, 10159, 10133,
    10032, 10037, 10153, 10211, 10203, 10164, 10102, 10119,
    10088, 10098, 10124, 10157, 10175, 10164, 10078, 10087,
    10045, 10061, 10031, 10100, 10132,  9996,  9953, 10008,
     9878,  9828,  9918, 10132, 10149, 10057,  9881,  9842,
};

constexpr diagram endgame_pawn{
      101,   101,   101,   101,   101,   101,   101,   101,
      351,   332,   308,   271,   302,   284,   356,   381,
      220,   230,   195,   174,   166,   205,   186,   234,
      154,   157,   133,   129,   118,   129,   127,   143,
      123,   131,   117,   104,   114,   100,   126,   118,
      121,   108,   109,   122,   118,   110,   105,   106,
      120,   102,   111,   110,   117,    86,    75,    95,
      101,   101,   101,   101,   101,   101,   101,   101,
};

constexpr diagram endgame_knight{
      256,   306,   345,   306,   331,   333,   268,   256,
      315,   334,   344,   342,   329,   337,   358,   303,
      326,   338,   354,   345,   333,   363,   348,   269,
      298,   339,   364,   356,   358,   353,   342,   329,
      349,   354,   371,   371,   371,   349,   348,   326,
      302,   353,   341,   355,   367,   340,   338,   295,
      356,   344,   296,   327,   342,   312,   304,   288,
      370,   275,   304,   309,   304,   293,   273,   256,
};

constexpr diagram endgame_bishop{
      398,   379,   355,   387,   383,   387,   399,   399,
      399,   358,   384,   396,   396,   397,   381,   332,
      399,   399,   399,   356,   381,   399,   351,   392,
      398,   399,   372,   399,   394,   399,   399,   394,
      378,   362,   388,   399,   364,   397,   399,   386,
      361,   366,   389,   383,   398,   399,   380,   351,
      358,   368,   367,   370,   374,   363,   331,   357,
      375,   394,   349,   391,   359,   366,   335,   324,
};

constexpr diagram endgame_rook{
      634,   672,   674,   660,   646,   661,   674,   661,
      674,   674,   637,   674,   666,   634,   674,   674,
      674,   658,   638,   643,   656,   674,   658,   674,
      674,   668,   667,   634,   649,   669,   667,   674,
      671,   674,   664,   652,   656,   673,   665,   670,
      668,   648,   674,   665,   643,   661,   638,   662,
      646,   635,   651,   651,   629,   674,   606,   633,
      646,   619,   655,   642,   635,   640,   627,   643,
};

constexpr diagram endgame_queen{
      876,   872,   879,   880,   895,   847,   874,   864,
      888,   895,   896,   894,   899,   870,   861,   899,
      870,   888,   870,   858,   899,   898,   895,   888,
      869,   889,   890,   899,   884,   892,   848,   893,
      867,   861,   896,   893,   899,   899,   894,   894,
      847,   865,   896,   895,   896,   876,   872,   878,
      861,   841,   833,   865,   854,   862,   870,   884,
      872,   852,   840,   851,   857,   846,   869,   824,
};

constexpr diagram endgame_king{
     9914,  9996, 10010, 10039, 10052, 10055,  9956,  9914,
     9999, 10047, 10041, 10055, 10049, 10036, 10055, 10029,
     9995, 10055, 10055, 10054, 10055, 10054, 10055, 10047,
     9975, 10028, 10036, 10044, 10041, 10044, 10028, 10019,
     9983,  9980, 10034, 10050, 10055, 10031, 10018,  9988,
     9990, 10005, 10013, 10034, 10036, 10027, 10007,  9991,
     9993, 10006,  9996, 10012, 10019,  9989,  9980,  9985,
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
