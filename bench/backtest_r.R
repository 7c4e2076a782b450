# The R side of bench/backtest.sh: forecast::tsCV over auto.arima on the series of R_CSV
# (one per line), from the same ORIGINS training lengths as `armafit --backtest H --origins
# ORIGINS`: n - H - ORIGINS + 1, ..., n - H. Prints the seconds taken and the fits made.
#   Rscript backtest_r.R R_CSV H ORIGINS
suppressMessages(library(forecast))
args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
h <- as.integer(args[2])
origins <- as.integer(args[3])
far <- function(x, h) forecast(auto.arima(x), h = h)
fits <- 0
seconds <- system.time(for (line in lines) {
  y <- as.numeric(strsplit(line, ",")[[1]])
  n <- length(y)
  # tsCV fits at every i from initial + 1 to the end of what it is given: cut so that the
  # last fit ends at n - h, the first at n - h - origins + 1.
  e <- tsCV(y[1:(n - h + 1)], far, h = h, initial = n - h - origins)
  fits <- fits + origins
})[["elapsed"]]
cat(sprintf("%.3f %d\n", seconds, fits))
