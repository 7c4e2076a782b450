# Rolling-origin backtests of real series (not part of CI): the 22 non-seasonal series of
# bench/compare_auto.R, each scored from ORIGINS origins one observation apart with h = 6
# (annual) or 8 (other) steps, by `armafit --auto --backtest` and by forecast::auto.arima
# (seasonal = FALSE) refitted at the same origins. Prints per series the pooled MASE (each
# origin's errors scaled by its training part's mean absolute change), sMAPE and 80%/95%
# coverage of both, then their means over the series and the seconds per series-origin.
#   Rscript bench/backtest_real.R ARMAFIT_TOOL WORK_DIR [ORIGINS]
suppressPackageStartupMessages({
  library(forecast)
  library(jsonlite)
})
args <- commandArgs(trailingOnly = TRUE)
tool <- args[1]
work <- args[2]
origins <- if (length(args) >= 3) as.integer(args[3]) else 5L
dir.create(work, showWarnings = FALSE, recursive = TRUE)

source("bench/tool_runs.R")
series <- nonseasonal_series()
horizon <- nonseasonal_horizon

rows <- NULL
for (name in names(series)) {
  y <- as.numeric(series[[name]])
  n <- length(y)
  h <- horizon(series[[name]])
  file <- file.path(work, paste0(name, ".txt"))
  writeLines(sprintf("%.17g", y), file)
  ours_seconds <- system.time(out <- suppressWarnings(system2(
    tool, c("--auto", "--backtest", h, "--origins", origins, "--json", file),
    stdout = TRUE, stderr = FALSE)))[["elapsed"]]
  b <- fromJSON(paste(out, collapse = "\n"), simplifyVector = FALSE)
  p <- b$pooled
  theirs <- NULL
  r_seconds <- system.time(for (o in b$origins) {
    train <- y[1:o$train_n]
    test <- y[o$train_n + seq_len(h)]
    f <- forecast(auto.arima(ts(train), seasonal = FALSE), h = h, level = c(80, 95))
    mean <- as.numeric(f$mean)
    lower <- matrix(as.numeric(f$lower), ncol = 2)
    upper <- matrix(as.numeric(f$upper), ncol = 2)
    e <- test - mean
    theirs <- rbind(theirs, data.frame(
      scaled = abs(e) / mean(abs(diff(train))),
      smape = 200 * abs(e) / (abs(test) + abs(mean)),
      in80 = test >= lower[, 1] & test <= upper[, 1],
      in95 = test >= lower[, 2] & test <= upper[, 2]))
  })[["elapsed"]]
  rows <- rbind(rows, data.frame(
    series = name, n = n, h = h, model = b$origins[[length(b$origins)]]$model,
    mase = p$mase, smape = p$smape, cover80 = p$intervals[[1]]$coverage,
    cover95 = p$intervals[[2]]$coverage,
    r_mase = mean(theirs$scaled), r_smape = mean(theirs$smape), r_cover80 = mean(theirs$in80),
    r_cover95 = mean(theirs$in95), seconds = ours_seconds, r_seconds = r_seconds))
}
print(rows, digits = 4, row.names = FALSE)
cat(sprintf("\nmean over %d series, %d origins each: MASE %.4f (R %.4f), sMAPE %.3f (R %.3f), coverage 80%% %.3f (R %.3f), 95%% %.3f (R %.3f)\n",
            nrow(rows), origins, mean(rows$mase), mean(rows$r_mase), mean(rows$smape), mean(rows$r_smape),
            mean(rows$cover80), mean(rows$r_cover80), mean(rows$cover95), mean(rows$r_cover95)))
cat(sprintf("median MASE %.4f (R %.4f); seconds per series-origin: armafit %.3f (all cores), R %.3f\n",
            median(rows$mase), median(rows$r_mase), sum(rows$seconds) / (nrow(rows) * origins),
            sum(rows$r_seconds) / (nrow(rows) * origins)))
