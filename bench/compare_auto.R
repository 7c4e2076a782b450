# The automatic search side by side with R on held-out data: called by
# bench/compare_auto.sh as
#   Rscript bench/compare_auto.R ARMAFIT_TOOL WORK_DIR
# For 22 non-seasonal series from R's datasets it holds out the last h observations (6 of
# an annual series, 8 of any other), forecasts them with `armafit --auto --jobs 1` and with
# forecast::auto.arima(seasonal = FALSE), stepwise and exhaustive, and prints mean and
# median MASE (scaled by the in-sample mean absolute change), sMAPE, the coverage of the
# 80% and 95% intervals and the time per series, the least of 3 runs (a process per series,
# and all of them in one `--by` run, which must give the same forecasts). Then, over every candidate of
# `armafit --select 3,3 --diff d --mean` (d = 0, 1, 2) on the same training series, as it
# runs and with --allow-inadmissible, the conditional sum of squares of the tool's fit
# against that of R's arima(method = "CSS") on the differenced series, both computed by one
# loop here.
suppressPackageStartupMessages({
  library(forecast)
  library(jsonlite)
})
args <- commandArgs(trailingOnly = TRUE)
tool <- args[1]
work <- args[2]
# A third argument "css" runs only the comparison of the candidates' sums of squares.
forecasts_too <- length(args) < 3 || args[3] != "css"
# AUTO_WINDOWS_BACK=k drops the last k holdout windows of each series first (k = 1: the
# window before the last, to check a change on data that did not shape it).
windows_back <- as.integer(Sys.getenv("AUTO_WINDOWS_BACK", "0"))
dir.create(work, showWarnings = FALSE, recursive = TRUE)

source("bench/tool_runs.R")
series <- nonseasonal_series()
horizon <- nonseasonal_horizon

scores <- function(train, test, mean, lo80, hi80, lo95, hi95) {
  scale <- mean(abs(diff(as.numeric(train))))
  e <- as.numeric(test) - mean
  c(mase = mean(abs(e)) / scale,
    smape = mean(200 * abs(e) / (abs(as.numeric(test)) + abs(mean))),
    cover80 = mean(test >= lo80 & test <= hi80), cover95 = mean(test >= lo95 & test <= hi95))
}

armafit_auto <- function(file, train, test, h) {
  run <- least_time(function() tool_output(c("--auto", "--jobs", "1", "--forecast", h, "--json", file)))
  seconds <- run$seconds
  b <- fromJSON(paste(run$value, collapse = "\n"), simplifyVector = FALSE)[[1]]
  stopifnot(isTRUE(b$best))
  band <- function(level, side) numbers(Filter(function(i) i$level == level, b$intervals)[[1]][[side]])
  s <- scores(train, test, numbers(b$forecast), band(80, "lower"), band(80, "upper"),
              band(95, "lower"), band(95, "upper"))
  forecasts[[basename(file)]] <<- numbers(b$forecast)
  c(s, seconds = seconds, d = b$diff, p = b$ar, q = b$ma, constant = as.numeric(b$mean))
}

# All the series in one run of the tool (`--by`, one core), one run per horizon: the time
# per series without a process started for each, as auto.arima's is timed inside R. Every
# key's forecast must be the one its own run gave.
armafit_batch_seconds <- function(files, horizons) {
  total <- 0
  for (h in unique(horizons)) {
    keys <- names(files)[horizons == h]
    batch <- file.path(work, sprintf("batch_h%d.csv", h))
    writeLines(c("key,value", unlist(lapply(keys, function(k)
      sprintf("%s,%.17g", k, files[[k]]$train)))), batch)
    run <- least_time(function() tool_output(c("--by", "key", "--column", "value", "--auto", "--jobs", "1",
                                               "--forecast", h, "--json", batch)))
    total <- total + run$seconds
    for (line in run$value) {
      b <- fromJSON(line, simplifyVector = FALSE)
      if (!identical(numbers(b$forecast), forecasts[[basename(files[[b$key]]$file)]]))
        stop(sprintf("%s: the batch's forecast is not the single run's", b$key))
    }
  }
  total / length(files)
}

r_auto <- function(train, test, h, stepwise) {
  run <- least_time(function() if (stepwise) auto.arima(train, seasonal = FALSE)
                                else auto.arima(train, seasonal = FALSE, stepwise = FALSE, approximation = FALSE))
  seconds <- run$seconds
  fit <- run$value
  f <- forecast(fit, h = h, level = c(80, 95))
  o <- arimaorder(fit)
  s <- scores(train, test, as.numeric(f$mean), f$lower[, 1], f$upper[, 1], f$lower[, 2], f$upper[, 2])
  c(s, seconds = seconds, d = o[["d"]], p = o[["p"]], q = o[["q"]],
    constant = as.numeric(any(c("intercept", "drift", "mean") %in% names(coef(fit)))))
}

# A window further back can leave too little to train on (uspop's 19 values): such a series
# is left out of that window, and named.
min_training <- 10
skipped <- c()
rows <- list()
files <- list()
forecasts <- list()
horizons <- c()
for (name in names(series)) {
  x <- series[[name]]
  h <- horizon(x)
  x <- as.numeric(x)[1:(length(x) - windows_back * h)]
  n <- length(x)
  if (n - h < min_training) {
    skipped <- c(skipped, name)
    next
  }
  train <- ts(as.numeric(x)[1:(n - h)])
  test <- as.numeric(x)[(n - h + 1):n]
  file <- file.path(work, paste0(name, ".txt"))
  writeLines(sprintf("%.17g", as.numeric(train)), file)
  files[[name]] <- list(file = file, train = as.numeric(train))
  horizons <- c(horizons, h)
  if (forecasts_too) rows[[name]] <- rbind(armafit = armafit_auto(file, train, test, h),
                        stepwise = r_auto(train, test, h, TRUE),
                        exhaustive = r_auto(train, test, h, FALSE))
}

if (forecasts_too) {
cat("## Forecasts of the held-out observations\n\n")
cat(sprintf("%d series%s; h = 6 for annual series, 8 for the others; MASE scaled by the in-sample mean absolute change; time per series on one core, the least of 3 runs (armafit: the whole process started from R, and all the series in one process)\n\n", length(rows),
            if (windows_back > 0) sprintf(" (the last %d holdout window%s dropped first)", windows_back, if (windows_back > 1) "s" else "") else ""))
if (length(skipped) > 0)
  cat(sprintf("Left out, fewer than %d values to train on: %s\n\n", min_training, paste(skipped, collapse = ", ")))
cat("| method | mean MASE | median MASE | mean sMAPE | 80% coverage | 95% coverage | mean time per series (s) |\n")
cat("|---|---|---|---|---|---|---|\n")
methods <- c(armafit = "armafit --auto", stepwise = "auto.arima(seasonal = FALSE), stepwise",
             exhaustive = "auto.arima(..., stepwise = FALSE, approximation = FALSE)")
batch_seconds <- armafit_batch_seconds(files, horizons)
for (m in names(methods)) {
  v <- t(sapply(rows, function(r) r[m, ]))
  cat(sprintf("| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.4f |\n", methods[[m]], mean(v[, "mase"]),
              median(v[, "mase"]), mean(v[, "smape"]), mean(v[, "cover80"]), mean(v[, "cover95"]),
              mean(v[, "seconds"])))
  if (m == "armafit")
    cat(sprintf("| armafit --auto, all series in one run (--by; the same forecasts) | | | | | | %.4f |\n",
                batch_seconds))
}
cat("\n| series | n | armafit (d,p,q,c) MASE | stepwise MASE | exhaustive (d,p,q,c) MASE |\n|---|---|---|---|---|\n")
for (name in names(rows)) {
  r <- rows[[name]]
  o <- function(m) sprintf("(%d,%d,%d,%d) %.3f", r[m, "d"], r[m, "p"], r[m, "q"], r[m, "constant"], r[m, "mase"])
  cat(sprintf("| %s | %d | %s | %.3f | %s |\n", name, length(files[[name]]$train), o("armafit"),
              r["stepwise", "mase"], o("exhaustive")))
}
}

# The conditional sum of squares of an ARMA(p, q) with mean mu on w: residuals of the
# first p observations and before them zero, as both programs define it.
css <- function(w, phi, theta, mu) {
  p <- length(phi)
  q <- length(theta)
  n <- length(w)
  e <- numeric(n)
  z <- w - mu
  s <- 0
  if (p + 1 <= n) for (t in (p + 1):n) {
    v <- z[t]
    if (p > 0) for (j in 1:p) v <- v - phi[j] * z[t - j]
    if (q > 0) for (j in 1:q) if (t - j >= 1) v <- v - theta[j] * e[t - j]
    e[t] <- v
    s <- s + v * v
  }
  s
}

# The smallest root modulus of 1 - phi_1 z - ... and of 1 + theta_1 z + ... (Inf: none).
modulus <- function(coefficients) if (length(coefficients) == 0 || all(coefficients == 0)) Inf else min(Mod(polyroot(c(1, coefficients))))
# Every candidate's sum of squares against R's, the selection run with the extra arguments.
compare_css <- function(extra_arguments) {
  excess <- c()
  where <- c()
  r_admissible <- c()
  failed <- 0
  for (name in names(files)) {
    for (d in 0:2) {
      w <- if (d == 0) files[[name]]$train else diff(files[[name]]$train, differences = d)
      # A series too short for ARMA(3,3) with mean (uspop) is refused by the tool: left out.
      ranked <- tryCatch(run_tool(c("--select", "3,3", "--diff", d, "--mean", "--jobs", "1", extra_arguments,
                                    "--json", files[[name]]$file)), error = function(e) list())
      for (c in ranked) {
        p <- c$ar
        q <- c$ma
        par <- numbers(c$parameters)
        ours <- css(w, par[seq_len(p)], par[p + seq_len(q)], par[[p + q + 1]])
        fit <- tryCatch(arima(w, order = c(p, 0, q), include.mean = TRUE, method = "CSS"),
                        error = function(e) NULL)
        if (is.null(fit)) {
          failed <- failed + 1
          next
        }
        cf <- coef(fit)
        theirs <- css(w, cf[seq_len(p)], cf[p + seq_len(q)], cf[["intercept"]])
        excess <- c(excess, (ours - theirs) / theirs)
        r_admissible <- c(r_admissible, modulus(-cf[seq_len(p)]) >= 1.01 && modulus(cf[p + seq_len(q)]) >= 1.01)
        where <- c(where, sprintf("%s ARIMA(%d,%d,%d)", name, p, d, q))
      }
    }
  }
  list(excess = excess, where = where, r_admissible = r_admissible, failed = failed)
}
for (mode in list(character(), "--allow-inadmissible")) {
  r <- compare_css(mode)
  excess <- r$excess
  where <- r$where
  r_admissible <- r$r_admissible
  failed <- r$failed
  cat(sprintf("\n## Every candidate of --select 3,3 --mean%s, d = 0, 1, 2, against arima(method = \"CSS\")\n\n",
              if (length(mode)) paste0(" ", mode) else ""))
  cat(sprintf("%d candidates compared (%d that R could not fit left out); sum of squares relative to R's: largest excess %.3g (%s); above 1e-6: %d; above 1e-3: %d; below R's by more than 1e-6: %d\n",
              length(excess), failed, max(excess), where[which.max(excess)], sum(excess > 1e-6),
              sum(excess > 1e-3), sum(excess < -1e-6)))
  cat(sprintf("Where R's optimum is admissible (every AR and MA root of modulus 1.01 or more; %d candidates): above 1e-6: %d, largest excess %.3g\n",
              sum(r_admissible), sum(excess[r_admissible] > 1e-6), max(excess[r_admissible])))
  worst <- order(-excess)[1:5]
  cat("\n| candidate | relative excess over R's CSS |\n|---|---|\n")
  for (i in worst) cat(sprintf("| %s | %.3g |\n", where[i], excess[i]))
}

