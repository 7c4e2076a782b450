# Forecasts of series with two seasonal periods beside the forecast package's; called by
# bench/compare_multi_seasonal.sh as
#   Rscript bench/compare_multi_seasonal.R ARMAFIT_TOOL WORK_DIR [CORES]
# For taylor (half-hourly, periods 48 and 336) and sunspot.month (periods 12 and 132) it
# holds out the last long period and, as a second window, the one before it, and forecasts
# each with R's stlf(msts(y, periods), method = "arima"), with R's auto.arima(y, xreg =
# fourier(msts, K), seasonal = FALSE) at the K of least AICc over a grid, and with the
# armafit tool's --period P1,P2 (as --auto chooses, and with --deseason mstl) and
# --fourier at R's chosen K. Every method is scored here by one function: MASE, scaled by
# the in-sample mean absolute error of the seasonal naive forecast of the shorter period,
# and the coverage of the 95% interval. A tool run that refuses its options is printed as
# "not available" with the tool's message; no figure stands in for it.
suppressPackageStartupMessages({
  library(forecast)
  library(jsonlite)
  library(parallel)
})
args <- commandArgs(trailingOnly = TRUE)
tool <- args[1]
work <- args[2]
# The Fourier grid is fitted on this many cores (the other methods on one).
cores <- if (length(args) >= 3) as.integer(args[3]) else 4L
dir.create(work, showWarnings = FALSE, recursive = TRUE)

# name, series, the two periods, and the grid's largest K for each.
studies <- list(
  list(name = "taylor", y = as.numeric(taylor), periods = c(48, 336), k_max = c(10, 5)),
  list(name = "sunspot.month", y = as.numeric(sunspot.month), periods = c(12, 132),
       k_max = c(6, 5)))

scores <- function(train, test, mean, lower, upper, period) {
  scale <- mean(abs(diff(train, lag = period)))
  c(mase = mean(abs(test - mean)) / scale, cover95 = mean(test >= lower & test <= upper))
}

timed <- function(f) {
  seconds <- system.time(value <- f())[["elapsed"]]
  list(value = value, seconds = seconds)
}

r_stlf <- function(train, periods, h) {
  run <- timed(function() stlf(msts(train, seasonal.periods = periods), method = "arima",
                               h = h, level = 95))
  f <- run$value
  list(mean = as.numeric(f$mean), lower = as.numeric(f$lower), upper = as.numeric(f$upper),
       detail = sprintf("ARIMA%s on the adjusted series", paste0("(", paste(arimaorder(f$model),
                                                                            collapse = ","), ")")),
       seconds = run$seconds)
}

# auto.arima with K pairs of Fourier terms per period, K chosen by AICc over the grid
# 1..k_max[1] x 1..k_max[2]. auto.arima chooses d for each K by itself, so two AICc can be
# of different differences; the table says which d won.
r_fourier <- function(train, periods, k_max, h) {
  y <- msts(train, seasonal.periods = periods)
  grid <- expand.grid(k1 = seq_len(k_max[1]), k2 = seq_len(k_max[2]))
  run <- timed(function() mclapply(seq_len(nrow(grid)), function(i) {
    K <- c(grid$k1[i], grid$k2[i])
    tryCatch(auto.arima(y, xreg = fourier(y, K = K), seasonal = FALSE),
             error = function(e) NULL)
  }, mc.cores = cores))
  aicc <- vapply(run$value, function(fit) if (is.null(fit)) Inf else fit$aicc, 0)
  best <- which.min(aicc)
  K <- c(grid$k1[best], grid$k2[best])
  fit <- run$value[[best]]
  f <- forecast(fit, xreg = fourier(y, K = K, h = h), level = 95)
  list(mean = as.numeric(f$mean), lower = as.numeric(f$lower), upper = as.numeric(f$upper),
       K = K, detail = sprintf("K = (%d, %d), ARIMA(%s), grid %dx%d in %.0f s on %d cores",
                               K[1], K[2], paste(arimaorder(fit), collapse = ","), k_max[1],
                               k_max[2], run$seconds, cores),
       seconds = NA_real_)
}

# The tool's model, its log and seasonal step: what --auto chose.
describe_fit <- function(b) {
  periods <- if (is.null(b$periods)) b$period else paste(unlist(b$periods), collapse = ",")
  step <- if (!is.null(b$deseason) && b$deseason != "none") sprintf(", %s at %s", b$deseason, periods)
          else if (isTRUE(b$seasonal_diff > 0)) sprintf(", seasonal difference at %s", b$period)
          else ""
  paste0(b$model, if (isTRUE(b$log)) ", log" else "", step)
}

# One run of the tool on the training values: its best fit's forecasts and 95% bounds, or
# the reason it gave none (its standard error's last line).
armafit_run <- function(file, options, h) {
  errors <- tempfile(tmpdir = work)
  run <- timed(function() suppressWarnings(system2(
    tool, c(options, "--jobs", "1", "--forecast", h, "--level", "95", "--json", file),
    stdout = TRUE, stderr = errors)))
  status <- attr(run$value, "status")
  message <- readLines(errors, warn = FALSE)
  unlink(errors)
  if (!is.null(status) && status != 0) {
    reason <- if (length(message)) message[length(message)] else sprintf("exit status %d", status)
    return(list(refused = reason))
  }
  out <- fromJSON(paste(run$value, collapse = "\n"), simplifyVector = FALSE)
  # With --auto the tool may print every candidate; the first is the best.
  b <- if (is.null(out$forecast)) out[[1]] else out
  band <- b$intervals[[1]]
  num <- function(v) vapply(v, function(x) if (is.null(x)) NA_real_ else as.numeric(x), 0)
  list(mean = num(b$forecast), lower = num(band$lower), upper = num(band$upper),
       detail = describe_fit(b), seconds = run$seconds)
}

rows <- list()
add_row <- function(study, window, method, options, result, train, test) {
  if (!is.null(result$refused)) {
    rows[[length(rows) + 1]] <<- sprintf("| %s | %s | %s | not available (%s) | | | |",
                                         study$name, window, method, result$refused)
    return(invisible())
  }
  s <- scores(train, test, result$mean, result$lower, result$upper, study$periods[1])
  rows[[length(rows) + 1]] <<- sprintf("| %s | %s | %s | %s | %.3f | %.3f | %s |", study$name,
                                       window, method, result$detail, s[["mase"]],
                                       s[["cover95"]],
                                       if (is.na(result$seconds)) "" else sprintf("%.1f", result$seconds))
}

for (study in studies) {
  h <- study$periods[2]
  n <- length(study$y)
  for (window in 1:2) {
    end <- n - window * h
    train <- study$y[seq_len(end)]
    test <- study$y[end + seq_len(h)]
    label <- sprintf("%d: %d..%d", window, end + 1, end + h)
    # R's side does not change with armafit: kept in WORK_DIR for the next run, so that a
    # new build of the tool is scored without the grid (delete the file to fit it again).
    kept <- file.path(work, sprintf("r_%s_%d.rds", study$name, window))
    if (file.exists(kept)) {
      r_side <- readRDS(kept)
    } else {
      r_side <- list(stlf = r_stlf(train, study$periods, h),
                     fourier = r_fourier(train, study$periods, study$k_max, h))
      saveRDS(r_side, kept)
    }
    add_row(study, label, "R stlf(msts, method = \"arima\")", NULL, r_side$stlf, train, test)
    fourier_fit <- r_side$fourier
    add_row(study, label, "R auto.arima(xreg = fourier(K))", NULL, fourier_fit, train, test)
    file <- file.path(work, sprintf("%s_%d.txt", study$name, window))
    writeLines(sprintf("%.17g", train), file)
    periods <- paste(study$periods, collapse = ",")
    fourier <- paste(sprintf("%d:%d", study$periods, fourier_fit$K), collapse = ",")
    tool_runs <- list(
      c("--auto", "--period", periods),
      c("--auto", "--period", periods, "--deseason", "mstl"),
      c("--auto", "--fourier", fourier))
    for (options in tool_runs)
      add_row(study, label, sprintf("armafit %s", paste(options, collapse = " ")), options,
              armafit_run(file, options, h), train, test)
  }
}

cat("MASE scaled by the in-sample mean absolute error of the seasonal naive forecast at the",
    "shorter period; cover95: the share of the held-out values inside the 95% interval;",
    "seconds: one run (the tool's: the whole process, one core).\n\n")
cat("| series | window | method | model | MASE | cover95 | seconds |\n")
cat("|---|---|---|---|---:|---:|---:|\n")
cat(paste(unlist(rows), collapse = "\n"), "\n", sep = "")
