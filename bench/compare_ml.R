# Our exact likelihood and maximum-likelihood fits beside R's arima(method = "ML"); called
# by bench/compare_ml.sh as
#   Rscript bench/compare_ml.R EXACT_FITS WORK_DIR
# For every real series and order below it fits R's ML (default transform.pars and SSinit),
# times R's CSS-ML on the same model, writes the cases file that exact_fits reads (R's
# estimates in our slot order, the series with NA at gaps), runs exact_fits and prints a
# Markdown table and a summary.
suppressPackageStartupMessages(library(forecast))
args <- commandArgs(trailingOnly = TRUE)
exact_fits <- args[1]
work <- args[2]
dir.create(work, showWarnings = FALSE, recursive = TRUE)

cases <- list()
# order c(p, d, q); mean: a mean of w (d = 0: R's intercept; d = 1 or a seasonal difference
# alone: R's drift through xreg = 1:n); D, S: the seasonal difference.
add_case <- function(name, y, order, mean = FALSE, D = 0, S = 0) {
  cases[[length(cases) + 1]] <<- list(name = name, y = as.numeric(y), order = order,
                                       mean = mean, D = D, S = S)
}
add_case("LakeHuron", LakeHuron, c(2, 0, 0), TRUE)
add_case("LakeHuron", LakeHuron, c(1, 0, 1), TRUE)
add_case("LakeHuron", LakeHuron, c(1, 1, 0))
add_case("Nile", Nile, c(1, 0, 1), TRUE)
add_case("Nile", Nile, c(0, 1, 1))
add_case("lh", lh, c(1, 0, 0), TRUE)
add_case("lh", lh, c(3, 0, 0), TRUE)
add_case("lh", lh, c(1, 0, 1), TRUE)
add_case("sunspot.year", sunspot.year, c(2, 0, 0), TRUE)
add_case("sunspot.year", sunspot.year, c(9, 0, 0), TRUE)
add_case("sunspots", sunspots, c(2, 0, 1), TRUE)
add_case("log10(lynx)", log10(lynx), c(2, 0, 0), TRUE)
add_case("log10(lynx)", log10(lynx), c(2, 0, 2), TRUE)
add_case("treering", treering, c(1, 0, 1), TRUE)
add_case("discoveries", discoveries, c(1, 0, 1), TRUE)
add_case("nhtemp", nhtemp, c(1, 0, 0), TRUE)
add_case("nhtemp", nhtemp, c(0, 1, 1))
add_case("presidents", presidents, c(1, 0, 0), TRUE)
add_case("presidents", presidents, c(3, 0, 0), TRUE)
add_case("presidents", presidents, c(1, 0, 1), TRUE)
add_case("airquality$Ozone", airquality$Ozone, c(1, 0, 0), TRUE)
add_case("airquality$Ozone", airquality$Ozone, c(1, 0, 1), TRUE)
add_case("WWWusage", WWWusage, c(1, 1, 1))
add_case("WWWusage", WWWusage, c(3, 1, 0))
add_case("BJsales", BJsales, c(1, 1, 1), TRUE)
add_case("BJsales", BJsales, c(0, 2, 1))
add_case("uspop", uspop, c(1, 1, 0), TRUE)
add_case("uspop", uspop, c(0, 2, 1))
add_case("log(airmiles)", log(airmiles), c(1, 1, 0), TRUE)
add_case("austres", austres, c(1, 1, 0), TRUE)
add_case("Seatbelts[, \"PetrolPrice\"]", Seatbelts[, "PetrolPrice"], c(1, 1, 1), TRUE)
add_case("EuStockMarkets[, \"DAX\"]", EuStockMarkets[, "DAX"], c(0, 1, 1), TRUE)
add_case("EuStockMarkets[, \"DAX\"]", EuStockMarkets[, "DAX"], c(0, 2, 1))
add_case("EuStockMarkets[, \"CAC\"]", EuStockMarkets[, "CAC"], c(0, 2, 1))
add_case("log(UKDriverDeaths)", log(UKDriverDeaths), c(1, 0, 1), D = 1, S = 12)
add_case("log(UKDriverDeaths)", log(UKDriverDeaths), c(0, 1, 1), D = 1, S = 12)
add_case("Seatbelts[, \"front\"]", Seatbelts[, "front"], c(1, 0, 0), TRUE, D = 1, S = 12)
add_case("log(AirPassengers)", log(AirPassengers), c(0, 1, 1), D = 1, S = 12)
add_case("log(AirPassengers)", log(AirPassengers), c(1, 0, 0), TRUE, D = 1, S = 12)
add_case("nottem", nottem, c(2, 0, 0), D = 1, S = 12)
add_case("co2", co2, c(1, 1, 1), D = 1, S = 12)
add_case("co2", co2, c(1, 0, 1), TRUE, D = 1, S = 12)
add_case("wineind", wineind, c(1, 0, 1), D = 1, S = 12)
add_case("log(woolyrnq)", log(woolyrnq), c(1, 0, 0), D = 1, S = 4)
add_case("gold", gold, c(0, 1, 1))

differences <- function(case) case$order[2] + case$D
has_gaps <- function(case) anyNA(case$y)

# One arima call of the case's model; R's estimates, turned into our slot order.
fit_r <- function(case, method) {
  n <- length(case$y)
  seasonal <- if (case$D > 0) list(order = c(0, case$D, 0), period = case$S) else
    list(order = c(0, 0, 0), period = NA)
  # With any difference R takes no intercept; the mean of w is then the drift of xreg = 1:n.
  drift <- case$mean && differences(case) > 0
  arima(case$y, order = case$order, seasonal = seasonal,
        include.mean = case$mean && differences(case) == 0,
        xreg = if (drift) matrix(1:n, ncol = 1, dimnames = list(NULL, "drift")) else NULL,
        method = method)
}

slot_values <- function(case, fit) {
  b <- as.numeric(coef(fit))
  if (case$mean && differences(case) > 0) {
    # (1 - B)^d (1 - B^S)^D applied to b t: b with d = 1, S b with a seasonal difference
    # alone.
    last <- length(b)
    b[last] <- b[last] * if (case$order[2] == 1) 1 else case$S
  }
  b
}

# Median seconds per call of f over five batches, each of enough calls for 20 ms.
median_seconds <- function(f) {
  first <- system.time(f())[["elapsed"]]
  calls <- max(1, ceiling(0.02 / max(first, 1e-4)))
  batches <- replicate(5, system.time(for (i in seq_len(calls)) f())[["elapsed"]] / calls)
  median(batches)
}

# w: the seasonal difference first, then d differences; a difference of a gap is a gap.
differenced <- function(case) {
  w <- case$y
  if (case$D > 0) w <- diff(w, lag = case$S, differences = case$D)
  if (case$order[2] > 0) w <- diff(w, differences = case$order[2])
  w
}

# R's exact log-likelihood of w itself at the given slot values: the likelihood that ours
# computes, with no diffuse prior, to tell the prior's share of a difference from an error.
loglik_of_w <- function(case, values) {
  fit <- tryCatch(suppressWarnings(
    arima(differenced(case), order = c(case$order[1], 0, case$order[3]),
          include.mean = case$mean, fixed = values, transform.pars = FALSE, method = "ML")),
    error = function(e) NULL)
  if (is.null(fit)) NA_real_ else fit$loglik
}

format_value <- function(v) ifelse(is.na(v), "NA", sprintf("%.17g", v))

lines <- character(0)
r_rows <- list()
for (i in seq_along(cases)) {
  case <- cases[[i]]
  # A name without spaces for the cases file; the table uses the case's own.
  key <- sprintf("case%02d", i)
  ml <- suppressWarnings(fit_r(case, "ML"))
  css_ml_seconds <- tryCatch(median_seconds(function() suppressWarnings(fit_r(case, "CSS-ML"))),
                             error = function(e) NA_real_)
  r_rows[[key]] <- list(loglik = ml$loglik, code = ml$code, seconds = css_ml_seconds,
                        of_w = loglik_of_w(case, slot_values(case, ml)))
  lines <- c(lines,
             sprintf("case %s", key),
             sprintf("order %d %d %d", case$order[1], case$order[2], case$order[3]),
             sprintf("mean %d", as.integer(case$mean)),
             sprintf("seasonal %d %d", case$D, case$S),
             paste(c("coef", format_value(slot_values(case, ml))), collapse = " "),
             sprintf("values %d", length(case$y)),
             format_value(case$y))
}
cases_file <- file.path(work, "cases.txt")
writeLines(lines, cases_file)

out <- system2(exact_fits, cases_file, stdout = TRUE)
ours <- read.table(text = out, col.names = c("key", "observed", "at_r", "fitted", "seconds",
                                             "params"),
                   colClasses = c("character", "numeric", "numeric", "numeric", "numeric",
                                  "character"))
stopifnot(nrow(ours) == length(cases))

order_text <- function(case) {
  text <- sprintf("(%d,%d,%d)", case$order[1], case$order[2], case$order[3])
  if (case$D > 0) text <- sprintf("%s(0,%d,0)[%d]", text, case$D, case$S)
  if (case$mean) text <- paste(text, if (differences(case) > 0) "+ drift" else "+ mean")
  text
}
# d > 0 (any difference): R's diffuse prior differs from our differencing first; gaps with a
# difference differ by design, since a difference of a gap is a gap.
mark <- function(case) {
  paste0(if (differences(case) > 0) "d" else "",
         if (has_gaps(case)) "g" else "")
}

cat("| case | order | d>0 / gaps | n | R loglik | ours at R's estimates | relative difference |",
    "vs R's exact loglik of w there | our max loglik | ours - R's | our max - ours at R's |",
    "R CSS-ML ms | ours ms | R / ours |\n")
cat("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n")
rel <- numeric(0)
rel_w <- numeric(0)
gain <- numeric(0)
climb <- numeric(0)
ratio <- numeric(0)
for (i in seq_along(cases)) {
  case <- cases[[i]]
  row <- ours[i, ]
  r <- r_rows[[row$key]]
  rel[i] <- (row$at_r - r$loglik) / abs(r$loglik)
  rel_w[i] <- (row$at_r - r$of_w) / abs(r$of_w)
  gain[i] <- row$fitted - r$loglik
  climb[i] <- row$fitted - row$at_r
  ratio[i] <- r$seconds / row$seconds
  r_text <- sprintf("%.6f%s", r$loglik, if (r$code != 0) sprintf(" (optim code %d)", r$code) else "")
  cat(sprintf("| %s | %s | %s | %d | %s | %.6f | %.2e | %.2e | %.6f | %+.2e | %+.2e | %.2f | %.2f | %.1f |\n",
              case$name, order_text(case), mark(case), as.integer(row$observed), r_text,
              row$at_r, rel[i], rel_w[i], row$fitted, gain[i], climb[i], 1e3 * r$seconds,
              1e3 * row$seconds, ratio[i]))
}
exact <- sapply(cases, differences) == 0
by_design <- sapply(cases, function(case) differences(case) > 0 && has_gaps(case))
everywhere <- rep(TRUE, length(cases))
describe <- function(j, v, format) {
  sprintf(paste0(format, " (%s %s)"), v[j], cases[[j]]$name, order_text(cases[[j]]))
}
largest <- function(v, keep) {
  if (!any(keep)) return("none")
  describe(which(keep)[which.max(abs(v[keep]))], v, "%.2e")
}
smallest_and_largest <- function(v, keep) {
  sprintf("smallest %s, largest %s", describe(which(keep)[which.min(v[keep])], v, "%+.3g"),
          describe(which(keep)[which.max(v[keep])], v, "%+.3g"))
}
cat("\n")
cat(sprintf("- cases: %d; %d with d = 0 and no seasonal difference, %d with gaps (%d of them with a difference)\n",
            length(cases), sum(exact), sum(sapply(cases, has_gaps)), sum(by_design)))
cat(sprintf("- largest |relative difference| at R's estimates, d = 0: %s\n", largest(rel, exact)))
cat(sprintf("- largest |relative difference| at R's estimates, d > 0 without gaps (R's diffuse prior): %s\n",
            largest(rel, !exact & !by_design)))
cat(sprintf("- largest |relative difference| at R's estimates, d > 0 with gaps (differ by design): %s\n",
            largest(rel, by_design)))
cat(sprintf("- largest |relative difference| from R's exact loglik of w at the same estimates, all cases: %s\n",
            largest(rel_w, everywhere)))
cat(sprintf("- maximised, ours - R's, all cases: %s\n", smallest_and_largest(gain, everywhere)))
cat(sprintf("- maximised, ours - R's, d = 0: %s\n", smallest_and_largest(gain, exact)))
cat(sprintf("- our max - ours at R's estimates (our optimiser on our likelihood), all cases: %s\n",
            smallest_and_largest(climb, everywhere)))
cat(sprintf("- speed ratio (R's CSS-ML time / ours): median %.1f, smallest %s\n",
            median(ratio, na.rm = TRUE), describe(which.min(ratio), ratio, "%.2f")))
