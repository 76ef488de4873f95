// Fits the win/draw/loss model of "UCI_ShowWDL" (search/wdl_model.h) to self-play data and shows
// how well it predicts games it was not fitted to.
//
// Usage: morvath-wdlfit --data FILE [--data FILE ...] [--holdout PERCENT] [--steps N]
//                       [--fixture FILE] [--fixture-every N]
//
// FILEs are morvath-datagen output ("FEN | result | score", White's view). The last PERCENT of
// the positions (default 20; whole games but one, as the files keep games together) are held out:
// the fit maximises the likelihood of the other positions' results, by Adam steps on the eight
// coefficients, and prints them as the engine's source takes them. Then it prints, for the
// held-out positions in bins of score, the mean score the model predicts against the one the games
// reached, under the fitted and under the engine's current coefficients. --fixture writes every
// Nth held-out position as "score material result" (side to move's view) for the tests.
#include "arguments.h"
#include "board/fen.h"
#include "search/wdl_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace varnel;
using engine::wdl_cubics;

struct sample {
    int score;    // centipawns, side to move's view
    int material; // engine::wdl_material
    int outcome;  // 2 win, 1 draw, 0 loss, side to move's view
};

int usage(char const* program) {
    std::fprintf(stderr,
                 "usage: %s --data FILE [--data FILE ...] [--holdout PERCENT] [--steps N]\n"
                 "          [--fixture FILE] [--fixture-every N]\n",
                 program);
    return 2;
}

bool read_samples(std::string const& path, std::vector<sample>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        auto const bar1 = line.find('|');
        auto const bar2 = line.find('|', bar1 == std::string::npos ? bar1 : bar1 + 1);
        if (bar2 == std::string::npos) continue;
        auto board = read_fen(line.substr(0, bar1));
        if (!std::holds_alternative<chessboard>(board)) continue;
        auto const& b = std::get<chessboard>(board);
        double const result = std::atof(line.c_str() + bar1 + 1); // White's: 1, 0.5 or 0
        int const score = std::atoi(line.c_str() + bar2 + 1);     // White's view
        bool const white = b.side_to_move == varnel::white;
        int const white_outcome = result > 0.75 ? 2 : result > 0.25 ? 1 : 0;
        out.push_back({white ? score : -score, engine::wdl_material(b),
                       white ? white_outcome : 2 - white_outcome});
    }
    return true;
}

double log_likelihood(std::vector<sample> const& samples, wdl_cubics const& c) {
    double total = 0;
    for (auto const& s : samples) {
        auto const [w, l] = engine::wdl_chances(s.score, s.material, c);
        double const p = s.outcome == 2 ? w : s.outcome == 0 ? l : 1.0 - w - l;
        total += std::log(std::max(p, 1e-12));
    }
    return total / double(samples.size());
}

// The mean log-likelihood's gradient by the eight coefficients (a's four, then b's).
std::array<double, 8> gradient(std::vector<sample> const& samples, wdl_cubics const& c) {
    std::array<double, 8> g{};
    for (auto const& s : samples) {
        double const m = engine::wdl_material_scale(s.material);
        std::array<double, 4> const powers{m * m * m, m * m, m, 1.0};
        auto const cubic = [&](std::array<double, 4> const& k) {
            return k[0] * powers[0] + k[1] * powers[1] + k[2] * powers[2] + k[3];
        };
        double const a = cubic(c.a);
        double const b = std::max(cubic(c.b), 1.0);
        double const x = std::clamp(double(s.score), -4000.0, 4000.0);
        double const u = (x - a) / b;
        double const v = (-x - a) / b;
        double const w = 1.0 / (1.0 + std::exp(-u));
        double const l = 1.0 / (1.0 + std::exp(-v));
        // d/da and d/db of w and l.
        double const dw_da = -w * (1 - w) / b, dw_db = -w * (1 - w) * u / b;
        double const dl_da = -l * (1 - l) / b, dl_db = -l * (1 - l) * v / b;
        double d_a, d_b;
        if (s.outcome == 2) {
            d_a = dw_da / w;
            d_b = dw_db / w;
        } else if (s.outcome == 0) {
            d_a = dl_da / l;
            d_b = dl_db / l;
        } else {
            double const d = std::max(1.0 - w - l, 1e-12);
            d_a = -(dw_da + dl_da) / d;
            d_b = -(dw_db + dl_db) / d;
        }
        for (int k = 0; k < 4; ++k) {
            g[k] += d_a * powers[k];
            g[4 + k] += d_b * powers[k];
        }
    }
    for (double& x : g) x /= double(samples.size());
    return g;
}

wdl_cubics fit(std::vector<sample> const& samples, int steps) {
    wdl_cubics c{{0, 0, 0, 150}, {0, 0, 0, 100}};
    std::array<double, 8> m{}, v{};
    double const rate0 = 4.0, beta1 = 0.9, beta2 = 0.999;
    for (int t = 1; t <= steps; ++t) {
        auto const g = gradient(samples, c);
        for (int k = 0; k < 8; ++k) {
            m[k] = beta1 * m[k] + (1 - beta1) * g[k];
            v[k] = beta2 * v[k] + (1 - beta2) * g[k] * g[k];
            // The step shrinks over the run, so that the last steps settle rather than circle.
            double const rate = rate0 * (1.0 - 0.9 * double(t) / double(steps));
            double const step = rate * (m[k] / (1 - std::pow(beta1, t))) /
                                (std::sqrt(v[k] / (1 - std::pow(beta2, t))) + 1e-12);
            double& x = k < 4 ? c.a[k] : c.b[k - 4];
            x += step; // ascent: the likelihood grows
        }
        if (t % 100 == 0 || t == steps)
            std::fprintf(stderr, "step %d log-likelihood %.6f\n", t, log_likelihood(samples, c));
    }
    return c;
}

void print_calibration(std::vector<sample> const& held_out, wdl_cubics const& c,
                       char const* title) {
    std::array<int, 9> const edges{-600, -300, -150, -75, -25, 25, 75, 150, 300};
    struct bin {
        double predicted = 0, actual = 0, w = 0, d = 0, l = 0, pw = 0, pl = 0;
        long n = 0;
    };
    std::array<bin, edges.size() + 2> bins{};
    for (auto const& s : held_out) {
        std::size_t i = 0;
        if (s.score >= 600)
            i = bins.size() - 1;
        else
            while (i < edges.size() && s.score >= edges[i]) ++i;
        auto const [w, l] = engine::wdl_chances(s.score, s.material, c);
        auto& b = bins[i];
        b.predicted += w + (1 - w - l) / 2;
        b.actual += s.outcome / 2.0;
        b.pw += w;
        b.pl += l;
        (s.outcome == 2 ? b.w : s.outcome == 1 ? b.d : b.l) += 1;
        ++b.n;
    }
    std::printf("%s\n", title);
    std::printf("| score (cp) | positions | predicted W/D/L %% | actual W/D/L %% | predicted score "
                "| actual score |\n|---|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < bins.size(); ++i) {
        auto const& b = bins[i];
        if (b.n == 0) continue;
        char range[32];
        if (i == 0)
            std::snprintf(range, sizeof range, "< %d", edges[0]);
        else if (i == bins.size() - 1)
            std::snprintf(range, sizeof range, ">= 600");
        else
            std::snprintf(range, sizeof range, "[%d, %d)", edges[i - 1],
                          i < edges.size() ? edges[i] : 600);
        double const n = double(b.n);
        std::printf("| %s | %ld | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %.3f | %.3f |\n", range,
                    b.n, 100 * b.pw / n, 100 * (1 - (b.pw + b.pl) / n), 100 * b.pl / n,
                    100 * b.w / n, 100 * b.d / n, 100 * b.l / n, b.predicted / n, b.actual / n);
    }
}

void print_coefficients(wdl_cubics const& c) {
    std::printf("wdl_cubics const wdl_coefficients{\n    {%.3f, %.3f, %.3f, %.3f},\n"
                "    {%.3f, %.3f, %.3f, %.3f},\n};\n",
                c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    double holdout = 20;
    int steps = 1500;
    std::string fixture;
    long fixture_every = 10;
    bool const understood =
        varnel::tools::read_option_pairs(argc, argv, [&](std::string_view name, char const* value) {
            if (name == "--data")
                files.push_back(value);
            else if (name == "--holdout")
                holdout = std::atof(value);
            else if (name == "--steps")
                steps = std::atoi(value);
            else if (name == "--fixture")
                fixture = value;
            else if (name == "--fixture-every")
                fixture_every = std::atol(value);
            else
                return false;
            return true;
        });
    if (!understood || files.empty() || holdout <= 0 || holdout >= 100 || steps <= 0 ||
        fixture_every <= 0)
        return usage(argv[0]);

    std::vector<sample> samples;
    for (auto const& f : files)
        if (!read_samples(f, samples)) {
            std::fprintf(stderr, "cannot read %s\n", f.c_str());
            return 1;
        }
    auto const split = samples.size() - std::size_t(double(samples.size()) * holdout / 100.0);
    std::vector<sample> const fitted(samples.begin(), samples.begin() + long(split));
    std::vector<sample> const held_out(samples.begin() + long(split), samples.end());
    if (fitted.empty() || held_out.empty()) {
        std::fprintf(stderr, "not enough positions to fit and to check\n");
        return 1;
    }
    std::fprintf(stderr, "%zu positions fitted, %zu held out\n", fitted.size(), held_out.size());

    auto const c = fit(fitted, steps);
    print_coefficients(c);
    print_calibration(held_out, c, "Held-out positions, fitted coefficients:");
    print_calibration(held_out, engine::wdl_coefficients,
                      "Held-out positions, engine's coefficients:");

    if (!fixture.empty()) {
        std::ofstream out(fixture);
        for (std::size_t i = 0; i < held_out.size(); i += std::size_t(fixture_every))
            out << held_out[i].score << ' ' << held_out[i].material << ' '
                << held_out[i].outcome / 2.0 << '\n';
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", fixture.c_str());
            return 1;
        }
    }
    return 0;
}
