# Our regression with ARIMA errors beside the forecast package's Arima(xreg =, method = "ML");
# called by bench/compare_xreg.sh as
#   Rscript bench/compare_xreg.R REGRESSION_AT WORK_DIR ARMAFIT_TOOL
# For every (series, regressors, order) below it fits R's ML and times R's ML and CSS-ML,
# computes R's exact log-likelihood of the differenced series and columns at R's estimates
# (no diffuse prior: the likelihood ours is) and the maximum of that likelihood, writes the
# cases file that regression_at reads, runs it, fits each case with the armafit tool
# (`--xreg ... --method ml --json`) and prints a Markdown table and a summary.
suppressPackageStartupMessages({
  library(forecast)
  library(jsonlite)
})
args <- commandArgs(trailingOnly = TRUE)
regression_at <- args[1]
work <- args[2]
tool <- args[3]
dir.create(work, showWarnings = FALSE, recursive = TRUE)

cases <- list()
# order c(p, d, q); D: a seasonal difference at the series' frequency; mean, drift: R's
# include.mean (it takes effect only without a difference) and include.drift.
add_case <- function(name, y, x, order, mean = FALSE, drift = FALSE, D = 0) {
  cases[[length(cases) + 1]] <<- list(name = name, y = y, x = x, order = order, mean = mean,
                                       drift = drift, D = D)
}
sb <- Seatbelts
add_case("drivers ~ PetrolPrice + law", sb[, "drivers"], sb[, c("PetrolPrice", "law")],
         c(1, 0, 1), D = 1)
add_case("drivers ~ PetrolPrice + law", sb[, "drivers"], sb[, c("PetrolPrice", "law")],
         c(2, 0, 0), mean = TRUE)
add_case("log(front) ~ log(PetrolPrice) + law", log(sb[, "front"]),
         cbind(log_petrol = log(sb[, "PetrolPrice"]), law = sb[, "law"]), c(1, 0, 0),
         drift = TRUE, D = 1)
add_case("freeny.y ~ price + income + potential", freeny$y,
         as.matrix(freeny[, c("price.index", "income.level", "market.potential")]),
         c(1, 0, 0), mean = TRUE)
add_case("LakeHuron ~ time", LakeHuron, NULL, c(2, 0, 0), mean = TRUE, drift = TRUE)
nile_step <- cbind(dam = as.numeric(time(Nile) >= 1899))
add_case("Nile ~ dam step", Nile, nile_step, c(1, 0, 1), mean = TRUE)
add_case("Nile ~ dam step", Nile, nile_step, c(0, 1, 1))
add_case("ldeaths ~ mdeaths", ldeaths, cbind(mdeaths = mdeaths), c(1, 0, 1), mean = TRUE)
winter <- cbind(winter = as.numeric(cycle(ldeaths) %in% c(12, 1, 2)))
# A seasonal difference would take a month dummy to zero, so none here.
add_case("ldeaths ~ winter dummy", ldeaths, winter, c(2, 0, 0), mean = TRUE)
stocks <- log(EuStockMarkets)
add_case("log DAX ~ log CAC", stocks[, "DAX"], cbind(CAC = stocks[, "CAC"]), c(0, 2, 1))
add_case("log DAX ~ log CAC", stocks[, "DAX"], cbind(CAC = stocks[, "CAC"]), c(0, 1, 1),
         drift = TRUE)
# Daily returns, a change-on-change regression of the kind of quarterly macro data.
returns <- 100 * diff(stocks)
add_case("FTSE return ~ DAX + SMI returns", returns[, "FTSE"], returns[, c("DAX", "SMI")],
         c(1, 0, 1), mean = TRUE)
add_case("Ozone ~ Temp (gaps)", airquality$Ozone, cbind(Temp = airquality$Temp), c(1, 0, 0),
         mean = TRUE)
add_case("Ozone ~ Temp + Wind (gaps)", airquality$Ozone,
         as.matrix(airquality[, c("Temp", "Wind")]), c(1, 0, 1), mean = TRUE)
add_case("Ozone ~ Temp (gaps)", airquality$Ozone, cbind(Temp = airquality$Temp), c(0, 1, 1))

differences <- function(case) case$order[2] + case$D
has_gaps <- function(case) anyNA(case$y)
period_of <- function(case) if (case$D > 0) frequency(case$y) else 0

fit_r <- function(case, method, ...) {
  seasonal <- list(order = c(0, case$D, 0), period = frequency(case$y))
  Arima(case$y, order = case$order, seasonal = seasonal, xreg = case$x,
        include.mean = case$mean, include.drift = case$drift, method = method, ...)
}

# The columns R used, ours in the same order: R's intercept, then its xreg (drift first).
columns_of <- function(fit, n) {
  x <- if (is.null(fit$xreg)) NULL else as.matrix(fit$xreg)
  if ("intercept" %in% names(coef(fit))) x <- cbind(intercept = rep(1, n), x)
  x
}

# y and every column differenced alike: the seasonal difference first, then d; a difference
# of a gap is a gap.
differenced <- function(case, v) {
  v <- as.matrix(v)
  if (case$D > 0) v <- diff(v, lag = period_of(case), differences = case$D)
  if (case$order[2] > 0) v <- diff(v, differences = case$order[2])
  v
}

# R's exact log-likelihood of the differences at coef, or (fixed = FALSE) its maximum with a
# tight tolerance from R's ARMA estimates, with arima's own sigma^2 concentrated out. The
# regression coefficients start from arima's own least squares: it rotates the columns when
# all are free, so a start given for them would be read in the rotated coordinates.
loglik_of_w <- function(case, columns, coef, fixed = TRUE) {
  w <- as.numeric(differenced(case, as.numeric(case$y)))
  xd <- differenced(case, columns)
  narma <- case$order[1] + case$order[3]
  fit <- tryCatch(suppressWarnings(
    arima(w, order = c(case$order[1], 0, case$order[3]), xreg = xd, include.mean = FALSE,
          fixed = if (fixed) coef else NULL,
          init = if (fixed) NULL else c(coef[seq_len(narma)], rep(NA, ncol(xd))),
          transform.pars = FALSE, method = "ML",
          optim.control = list(reltol = 1e-14, maxit = 5000))),
    error = function(e) NULL)
  if (is.null(fit)) list(loglik = NA_real_, coef = rep(NA_real_, length(coef))) else
    list(loglik = fit$loglik, coef = as.numeric(coef(fit)))
}

# Median seconds per call of f over five batches, each of enough calls for 20 ms.
median_seconds <- function(f) {
  first <- system.time(f())[["elapsed"]]
  calls <- max(1, ceiling(0.02 / max(first, 1e-4)))
  batches <- replicate(5, system.time(for (i in seq_len(calls)) f())[["elapsed"]] / calls)
  median(batches)
}

format_value <- function(v) ifelse(is.na(v), "NA", sprintf("%.17g", v))

# The tool on the case's table: y and every column of R's but its intercept, which is the
# tool's --mean. Its maximised loglik, its coefficients in R's order (the tool's come ar, ma,
# mean, then the columns as given, R's order too) and the whole process's time, the least
# of 3 batches of 10 runs.
tool_fit <- function(case, columns, key) {
  file <- file.path(work, sprintf("%s.csv", key))
  given <- columns[, colnames(columns) != "intercept", drop = FALSE]
  # The tool keeps "drift" for its own trend term and refuses it as a column's name.
  colnames(given)[colnames(given) == "drift"] <- "time"
  table <- data.frame(y = as.numeric(case$y), given, check.names = FALSE)
  write.csv(table, file, row.names = FALSE, quote = FALSE, na = "NA")
  options <- c("--column", "y", "--xreg", paste(colnames(given), collapse = ","),
               if ("intercept" %in% colnames(columns)) "--mean",
               "--ar", case$order[1], "--diff", case$order[2], "--ma", case$order[3],
               if (case$D > 0) c("--period", period_of(case), "--seasonal-diff", case$D),
               "--method", "ml", "--json", file)
  best <- Inf
  for (i in 1:3) {
    seconds <- system.time(for (j in 1:10) out <- suppressWarnings(
      system2(tool, options, stdout = TRUE, stderr = FALSE)))[["elapsed"]]
    best <- min(best, seconds / 10)
  }
  if (!is.null(attr(out, "status"))) {
    message(sprintf("%s: armafit %s failed", case$name, paste(options, collapse = " ")))
    return(list(loglik = NA_real_, seconds = NA_real_,
                coef = rep(NA_real_, case$order[1] + case$order[3] + ncol(columns))))
  }
  b <- fromJSON(paste(out, collapse = "\n"), simplifyVector = FALSE)
  list(loglik = b$loglik, coef = vapply(b$parameters, as.numeric, 0), seconds = best)
}

lines <- character(0)
r_rows <- list()
for (i in seq_along(cases)) {
  case <- cases[[i]]
  key <- sprintf("case%02d", i)
  ml <- suppressWarnings(fit_r(case, "ML"))
  n <- length(case$y)
  columns <- columns_of(ml, n)
  coef_r <- as.numeric(coef(ml))
  time_of <- function(method) tryCatch(median_seconds(function() suppressWarnings(
    fit_r(case, method))), error = function(e) NA_real_)
  tight <- loglik_of_w(case, columns, coef_r, fixed = FALSE)
  r_rows[[key]] <- list(loglik = ml$loglik, code = ml$code, coef = coef_r,
                        se = sqrt(diag(ml$var.coef)), names = names(coef(ml)),
                        of_w = loglik_of_w(case, columns, coef_r)$loglik,
                        tight = tight$loglik, tight_coef = tight$coef,
                        ml_seconds = time_of("ML"), css_ml_seconds = time_of("CSS-ML"),
                        tool = tool_fit(case, columns, key))
  lines <- c(lines, sprintf("case %s", key),
             sprintf("order %d %d %d", case$order[1], case$order[2], case$order[3]),
             sprintf("seasonal %d %d", case$D, period_of(case)),
             paste(c("coef", format_value(coef_r)), collapse = " "),
             sprintf("values %d", n), format_value(as.numeric(case$y)))
  for (j in seq_len(ncol(columns)))
    lines <- c(lines, sprintf("column %s", colnames(columns)[j]), format_value(columns[, j]))
}
cases_file <- file.path(work, "cases.txt")
writeLines(lines, cases_file)

out <- system2(regression_at, cases_file, stdout = TRUE)
ours <- read.table(text = out, col.names = c("key", "observed", "at_r", "at_r_arma", "fitted",
                                             "seconds", "params"),
                   colClasses = c("character", "numeric", "numeric", "numeric", "numeric",
                                  "numeric", "character"))
stopifnot(nrow(ours) == length(cases))

order_text <- function(case) {
  text <- sprintf("(%d,%d,%d)", case$order[1], case$order[2], case$order[3])
  if (case$D > 0) text <- sprintf("%s(0,%d,0)[%d]", text, case$D, period_of(case))
  terms <- c(if (case$mean && differences(case) == 0) "mean", if (case$drift) "drift")
  if (length(terms)) text <- paste(text, "+", paste(terms, collapse = " + "))
  text
}
mark <- function(case) paste0(if (differences(case) > 0) "d" else "", if (has_gaps(case)) "g" else "")

# The largest |ours - theirs| / |theirs| of a case's coefficients, and its name.
largest_relative <- function(ours, theirs, names) {
  rel <- abs(ours - theirs) / abs(theirs)
  j <- which.max(rel)
  if (length(j) == 0) return(list(value = NA_real_, name = "-"))
  list(value = rel[j], name = names[j])
}

cat("| case | order | d>0 / gaps | n | R loglik | R's loglik of w at R's estimates | ours there |",
    "rel. diff | ours, beta concentrated | our max | our max - R's | our max - R's of w, tight |",
    "coef rel. diff vs R (where) | in R's se | vs R tight | R ML ms | R CSS-ML ms | ours ms |",
    "R ML / ours | R CSS-ML / ours | tool max | tool - R's | tool - R's of w, tight | tool coef rel. diff vs R (where) | in R's se | tool ms |\n")
cat("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|\n")
k <- length(cases)
rel <- gain <- gain_tight <- coef_rel <- coef_se <- coef_tight <- ratio_ml <- ratio_css <-
  tool_gain <- tool_gain_tight <- tool_rel <- tool_se <- numeric(k)
where <- tool_where <- character(k)
for (i in seq_len(k)) {
  case <- cases[[i]]
  row <- ours[i, ]
  r <- r_rows[[row$key]]
  mine <- as.numeric(strsplit(row$params, ",")[[1]])
  rel[i] <- (row$at_r - r$of_w) / abs(r$of_w)
  gain[i] <- row$fitted - r$loglik
  gain_tight[i] <- row$fitted - r$tight
  worst <- largest_relative(mine, r$coef, r$names)
  coef_rel[i] <- worst$value
  where[i] <- worst$name
  coef_se[i] <- max(abs(mine - r$coef) / r$se)
  coef_tight[i] <- largest_relative(mine, r$tight_coef, r$names)$value
  ratio_ml[i] <- r$ml_seconds / row$seconds
  ratio_css[i] <- r$css_ml_seconds / row$seconds
  tool_gain[i] <- r$tool$loglik - r$loglik
  tool_gain_tight[i] <- r$tool$loglik - r$tight
  tool_worst <- largest_relative(r$tool$coef, r$coef, r$names)
  tool_rel[i] <- tool_worst$value
  tool_where[i] <- tool_worst$name
  tool_se[i] <- max(abs(r$tool$coef - r$coef) / r$se)
  r_text <- sprintf("%.6f%s", r$loglik, if (r$code != 0) sprintf(" (optim code %d)", r$code) else "")
  cat(sprintf(paste("| %s | %s | %s | %d | %s | %.6f | %.6f | %.2e | %.6f | %.6f | %+.2e | %+.2e |",
                    "%.2e (%s) | %.2e | %.2e | %.2f | %.2f | %.2f | %.1f | %.1f | %.6f | %+.2e | %+.2e |",
                    "%.2e (%s) | %.2e | %.1f |\n"),
              case$name, order_text(case), mark(case), as.integer(row$observed), r_text, r$of_w,
              row$at_r, rel[i], row$at_r_arma, row$fitted, gain[i], gain_tight[i], coef_rel[i],
              where[i], coef_se[i], coef_tight[i], 1e3 * r$ml_seconds, 1e3 * r$css_ml_seconds,
              1e3 * row$seconds, ratio_ml[i], ratio_css[i], r$tool$loglik, tool_gain[i],
              tool_gain_tight[i], tool_rel[i], tool_where[i], tool_se[i], 1e3 * r$tool$seconds))
}
exact <- sapply(cases, differences) == 0
describe <- function(j, v, format) {
  sprintf(paste0(format, " (%s %s)"), v[j], cases[[j]]$name, order_text(cases[[j]]))
}
largest <- function(v, keep = rep(TRUE, k)) {
  if (!any(keep)) return("none")
  describe(which(keep)[which.max(abs(v[keep]))], v, "%.2e")
}
smallest_and_largest <- function(v, keep = rep(TRUE, k)) {
  if (!any(keep)) return("none")
  sprintf("smallest %s, largest %s", describe(which(keep)[which.min(v[keep])], v, "%+.3g"),
          describe(which(keep)[which.max(v[keep])], v, "%+.3g"))
}
cat("\n")
cat(sprintf("- cases: %d; %d without a difference, %d with gaps\n", k, sum(exact),
            sum(sapply(cases, has_gaps))))
cat(sprintf("- largest |relative difference| of ours at R's estimates from R's exact loglik of w there: %s\n",
            largest(rel)))
cat(sprintf("- the same where R's Arima loglik is that likelihood itself (no difference): %s\n",
            largest(rel, exact)))
cat(sprintf("- R's Arima loglik - R's exact loglik of w at the same estimates (its diffuse prior), with a difference: %s\n",
            largest(sapply(r_rows, function(r) r$loglik - r$of_w), !exact)))
cat(sprintf("- our max - R's Arima loglik, no difference: %s\n", smallest_and_largest(gain, exact)))
cat(sprintf("- our max - R's Arima loglik, with a difference (different likelihoods): %s\n",
            smallest_and_largest(gain, !exact)))
cat(sprintf("- our max - R's tight maximum of the loglik of w, all cases: %s\n",
            smallest_and_largest(gain_tight)))
cat(sprintf("- largest coefficient relative difference from R's Arima, no difference: %s at %s\n",
            largest(coef_rel, exact), where[which(exact)[which.max(coef_rel[exact])]]))
cat(sprintf("- largest coefficient relative difference from R's Arima, all cases: %s at %s\n",
            largest(coef_rel), where[which.max(coef_rel)]))
cat(sprintf("- largest coefficient difference in R's standard errors, all cases: %s\n",
            largest(coef_se)))
cat(sprintf("- largest coefficient relative difference from R's tight maximum of the loglik of w: %s\n",
            largest(coef_tight)))
cat(sprintf("- the tool's max - R's Arima loglik, no difference: %s\n",
            smallest_and_largest(tool_gain, exact)))
cat(sprintf("- the tool's max - R's tight maximum of the loglik of w, all cases: %s\n",
            smallest_and_largest(tool_gain_tight)))
cat(sprintf("- the tool's largest coefficient relative difference from R's Arima, no difference: %s at %s\n",
            largest(tool_rel, exact), tool_where[which(exact)[which.max(tool_rel[exact])]]))
cat(sprintf("- the tool's largest coefficient relative difference from R's Arima, all cases: %s at %s; in R's standard errors: %s\n",
            largest(tool_rel), tool_where[which.max(tool_rel)], largest(tool_se)))
cat(sprintf("- speed ratio R ML / ours: median %.1f, smallest %s\n", median(ratio_ml, na.rm = TRUE),
            describe(which.min(ratio_ml), ratio_ml, "%.2f")))
cat(sprintf("- speed ratio R CSS-ML / ours: median %.1f, smallest %s\n",
            median(ratio_css, na.rm = TRUE), describe(which.min(ratio_css), ratio_css, "%.2f")))
cat(sprintf("- median seconds per fit: R ML %.4f, R CSS-ML %.4f, ours %.4f\n",
            median(sapply(r_rows, function(r) r$ml_seconds), na.rm = TRUE),
            median(sapply(r_rows, function(r) r$css_ml_seconds), na.rm = TRUE),
            median(ours$seconds, na.rm = TRUE)))
cat(sprintf("- median seconds per tool run (the whole process): %.4f; R ML / tool: median %.1f\n",
            median(sapply(r_rows, function(r) r$tool$seconds), na.rm = TRUE),
            median(sapply(r_rows, function(r) r$ml_seconds / r$tool$seconds), na.rm = TRUE)))
