# Seasonal series side by side with R on held-out data: called by
# bench/compare_seasonal.sh as
#   Rscript bench/compare_seasonal.R ARMAFIT_TOOL WORK_DIR [ARMAFIT_OPTIONS...]
# For 20 monthly and quarterly series from R's datasets and the forecast package it holds
# out the last 18 (monthly) or 8 (quarterly) observations, forecasts them with
# `armafit --auto --period S --jobs 1`, with the seasonal forecast::auto.arima (stepwise,
# as it runs by default) and with the seasonal naive forecast, and prints mean and median
# MASE (scaled by the in-sample mean absolute error of the seasonal naive forecast), sMAPE,
# the coverage of the 80% and 95% intervals and the series per second on one core.
# Environment: SEASONAL_WINDOWS_BACK=k drops the last k holdout windows first (k = 1: the
# window before the last, to check a change on data that did not shape it);
# SEASONAL_OPTIONS=1 also forecasts with each of the four seasonal transforms fixed, and
# reports the coverage by route and by horizon.
suppressPackageStartupMessages({
  library(forecast)
  library(jsonlite)
})
args <- commandArgs(trailingOnly = TRUE)
tool <- args[1]
work <- args[2]
extra <- if (length(args) > 2) args[3:length(args)] else character()
dir.create(work, showWarnings = FALSE, recursive = TRUE)

sb <- Seatbelts
series <- list(
  AirPassengers = AirPassengers, nottem = nottem, co2 = co2, UKDriverDeaths = UKDriverDeaths,
  ldeaths = ldeaths, mdeaths = mdeaths, fdeaths = fdeaths, USAccDeaths = USAccDeaths,
  front = sb[, "front"], rear = sb[, "rear"], VanKilled = sb[, "VanKilled"], kms = sb[, "kms"],
  JohnsonJohnson = JohnsonJohnson, UKgas = UKgas, austres = austres, freeny.y = freeny.y,
  gas = gas, woolyrnq = woolyrnq, wineind = wineind, sunspots_quarterly = aggregate(sunspots, 4))
horizon <- function(x) if (frequency(x) == 12) 18 else 8
windows_back <- as.integer(Sys.getenv("SEASONAL_WINDOWS_BACK", "0"))
fixed_options <- Sys.getenv("SEASONAL_OPTIONS", "0") == "1"
option_args <- list(diff = c("--seasonal-diff", "1"), stl = c("--deseason", "stl"),
                    log_diff = c("--log", "--seasonal-diff", "1"),
                    log_stl = c("--log", "--deseason", "stl"))

source("bench/tool_runs.R")

scores <- function(train, test, mean, lo80, hi80, lo95, hi95) {
  S <- frequency(train)
  x <- as.numeric(train)
  scale <- mean(abs(x[(S + 1):length(x)] - x[1:(length(x) - S)]))
  e <- as.numeric(test) - mean
  c(mase = mean(abs(e)) / scale,
    smape = mean(200 * abs(e) / (abs(as.numeric(test)) + abs(mean))),
    cover80 = mean(test >= lo80 & test <= hi80), cover95 = mean(test >= lo95 & test <= hi95))
}
# Whether each held-out value lies in the 80% and the 95% interval, by horizon.
covered <- function(test, lo80, hi80, lo95, hi95)
  rbind(c80 = test >= lo80 & test <= hi80, c95 = test >= lo95 & test <= hi95)

armafit_run <- function(file, train, test, h, arguments) {
  seconds <- system.time(r <- run_tool(c(arguments, "--jobs", "1", "--forecast", h, extra,
                                         "--json", file)))[["elapsed"]]
  b <- if (is.null(r$model)) r[[1]] else r
  band <- function(level, side) numbers(Filter(function(i) i$level == level, b$intervals)[[1]][[side]])
  s <- scores(train, test, numbers(b$forecast), band(80, "lower"), band(80, "upper"),
              band(95, "lower"), band(95, "upper"))
  season <- b$choice$season
  chosen <- if (is.null(season)) "" else season$chosen
  strength <- if (is.null(season) || is.null(season$strength)) NA else season$strength
  list(scores = c(s, seconds = seconds), model = sprintf("%s%s", b$model, if (nzchar(chosen) && chosen != "none") paste0("; ", chosen) else ""),
       strength = strength,
       covered = covered(test, band(80, "lower"), band(80, "upper"), band(95, "lower"), band(95, "upper")))
}

r_auto <- function(train, test, h) {
  seconds <- system.time(fit <- auto.arima(train))[["elapsed"]]
  f <- forecast(fit, h = h, level = c(80, 95))
  s <- scores(train, test, as.numeric(f$mean), f$lower[, 1], f$upper[, 1], f$lower[, 2], f$upper[, 2])
  o <- arimaorder(fit)
  list(scores = c(s, seconds = seconds), model = paste(o, collapse = ","))
}

seasonal_naive <- function(train, test, h) {
  seconds <- system.time(f <- snaive(train, h = h, level = c(80, 95)))[["elapsed"]]
  s <- scores(train, test, as.numeric(f$mean), f$lower[, 1], f$upper[, 1], f$lower[, 2], f$upper[, 2])
  list(scores = c(s, seconds = seconds), model = "")
}

rows <- list()
for (name in names(series)) {
  x <- series[[name]]
  h <- horizon(x)
  S <- frequency(x)
  x <- ts(as.numeric(x)[1:(length(x) - windows_back * h)], frequency = S)
  n <- length(x)
  train <- ts(as.numeric(x)[1:(n - h)], frequency = S)
  test <- as.numeric(x)[(n - h + 1):n]
  file <- file.path(work, paste0(name, ".txt"))
  writeLines(sprintf("%.17g", as.numeric(train)), file)
  rows[[name]] <- list(
    seasonal = armafit_run(file, train, test, h, c("--auto", "--period", S)),
    plain = armafit_run(file, train, test, h, c("--auto")),
    auto.arima = r_auto(train, test, h),
    snaive = seasonal_naive(train, test, h),
    n = n - h, S = S)
  if (fixed_options)
    for (o in names(option_args))
      if (o %in% c("diff", "stl") || all(train > 0))
        rows[[name]][[o]] <- tryCatch(armafit_run(file, train, test, h, c("--auto", "--period", S, option_args[[o]])),
                                      error = function(e) NULL)
}

methods <- c(seasonal = "armafit --auto --period S", plain = "armafit --auto (no period)",
             auto.arima = "forecast::auto.arima (seasonal, stepwise)", snaive = "seasonal naive")
cat(sprintf("## Forecasts of the held-out observations%s\n\n",
            if (windows_back > 0) sprintf(" (the last %d holdout window%s dropped first)", windows_back, if (windows_back > 1) "s" else "") else ""))
cat(sprintf("%d series (%d monthly, h = 18; %d quarterly, h = 8); MASE scaled by the in-sample mean absolute error of the seasonal naive forecast; series per second on one core (armafit: the whole process, --jobs 1)\n\n",
            length(rows), sum(sapply(rows, function(r) r$S == 12)), sum(sapply(rows, function(r) r$S == 4))))
cat("| method | mean MASE | median MASE | mean sMAPE | 80% coverage | 95% coverage | series per second |\n")
cat("|---|---|---|---|---|---|---|\n")
for (m in names(methods)) {
  v <- t(sapply(rows, function(r) r[[m]]$scores))
  cat(sprintf("| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f |\n", methods[[m]], mean(v[, "mase"]),
              median(v[, "mase"]), mean(v[, "smape"]), mean(v[, "cover80"]), mean(v[, "cover95"]),
              nrow(v) / sum(v[, "seconds"])))
}
wins <- sum(sapply(rows, function(r) r$seasonal$scores[["mase"]] <= r$auto.arima$scores[["mase"]]))
cat(sprintf("\narmafit --auto --period S at or below auto.arima's MASE on %d of %d series\n", wins, length(rows)))
cat("\n| series | n | S | strength | armafit --auto --period S | MASE | 80% / 95% coverage | auto.arima (p,d,q,P,D,Q,S) | MASE | 80% / 95% coverage | seasonal naive MASE |\n|---|---|---|---|---|---|---|---|---|---|---|\n")
for (name in names(rows)) {
  r <- rows[[name]]
  cat(sprintf("| %s | %d | %d | %.3f | %s | %.3f | %.2f / %.2f | %s | %.3f | %.2f / %.2f | %.3f |\n", name, r$n, r$S,
              r$seasonal$strength, r$seasonal$model, r$seasonal$scores[["mase"]],
              r$seasonal$scores[["cover80"]], r$seasonal$scores[["cover95"]], r$auto.arima$model,
              r$auto.arima$scores[["mase"]], r$auto.arima$scores[["cover80"]],
              r$auto.arima$scores[["cover95"]], r$snaive$scores[["mase"]]))
}

# Coverage of armafit --auto --period S by horizon (in cycles: the first cycle ahead and
# the rest), over the series of each period.
cat("\n| held-out steps | series | armafit 80% / 95% coverage |\n|---|---|---|\n")
for (S in c(12, 4)) {
  of <- Filter(function(r) r$S == S, rows)
  for (part in c("first", "rest")) {
    v <- do.call(cbind, lapply(of, function(r) {
      k <- seq_len(ncol(r$seasonal$covered))
      r$seasonal$covered[, if (part == "first") k <= S else k > S, drop = FALSE]
    }))
    cat(sprintf("| %s, %s cycle | %d | %.3f / %.3f |\n", if (S == 12) "monthly" else "quarterly",
                if (part == "first") "first" else "after the first", length(of),
                mean(v["c80", ]), mean(v["c95", ])))
  }
}
if (fixed_options) {
  cat("\n| transforms fixed | series | mean MASE | median MASE | 80% coverage | 95% coverage |\n|---|---|---|---|---|---|\n")
  for (o in names(option_args)) {
    v <- do.call(rbind, lapply(rows, function(r) if (is.null(r[[o]])) NULL else r[[o]]$scores))
    cat(sprintf("| %s | %d | %.3f | %.3f | %.3f | %.3f |\n", paste(option_args[[o]], collapse = " "),
                nrow(v), mean(v[, "mase"]), median(v[, "mase"]), mean(v[, "cover80"]), mean(v[, "cover95"])))
  }
  cat("\n| series | ", paste(names(option_args), collapse = " | "), " |\n|---|---|---|---|---|\n", sep = "")
  for (name in names(rows)) {
    r <- rows[[name]]
    cells <- sapply(names(option_args), function(o) if (is.null(r[[o]])) "" else
      sprintf("%.3f, %.2f / %.2f", r[[o]]$scores[["mase"]], r[[o]]$scores[["cover80"]], r[[o]]$scores[["cover95"]]))
    cat("| ", name, " | ", paste(cells, collapse = " | "), " |\n", sep = "")
  }
}
