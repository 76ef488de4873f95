#!/usr/bin/env bash
# Draws the trainer's losses (the CSV of morvath-nnue-train --csv) into a PNG: the training and
# held-out loss by epoch. Needs gnuplot (apt-get install gnuplot-nox).
#   bash scripts/plot-loss.sh loss.csv loss.png [TITLE]
set -euo pipefail
csv=$1
png=$2
title=${3:-"morvath-nnue-train"}
command -v gnuplot >/dev/null || bash "$(dirname "$0")/setup.sh" gnuplot-nox
gnuplot <<PLOT
set terminal pngcairo size 800,480 font "sans,10"
set output "$png"
set datafile separator ","
set key autotitle columnhead top right
set title "$title"
set xlabel "epoch"
set ylabel "loss (mean squared error)"
set grid
plot "$csv" using 1:2 with lines linewidth 2 title "training", \
     "$csv" using 1:3 with lines linewidth 2 title "held out"
PLOT
echo "$png"
