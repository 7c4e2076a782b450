# Order selection and prediction intervals side by side with R: called by
# bench/compare_r_select.sh as
#   Rscript bench/compare_r_select.R ARMAFIT_TOOL WORK_DIR
# For twelve series from R's datasets it compares the tool's `--select 3,3 --mean` (BIC and
# AIC) with forecast::auto.arima over ARMA orders (d = 0, no seasonal part, exhaustive, exact
# likelihood), then fits the tool's BIC choice with `--forecast 10 --level 95` and compares
# its 95% intervals with R's predict() on an arima() that holds the tool's coefficients
# fixed. Prints Markdown tables and notes.
suppressPackageStartupMessages({
  library(forecast)
  library(jsonlite)
})
args <- commandArgs(trailingOnly = TRUE)
tool <- args[1]
work <- args[2]
dir.create(work, showWarnings = FALSE, recursive = TRUE)
horizon <- 10
level <- 95

# Short and long, annual and quarterly, stationary and trending series, and two more
# non-seasonal annual ones without a trend (discoveries, nhtemp), where a stationary ARMA is
# the model one would pick.
series <- list(
  lh = lh, lynx = lynx, Nile = Nile, LakeHuron = LakeHuron, sunspot.year = sunspot.year,
  WWWusage = WWWusage, treering = treering, "diff(austres)" = diff(austres), UKgas = UKgas,
  uspop = uspop, discoveries = discoveries, nhtemp = nhtemp)

# Runs the tool; gives its standard output parsed as JSON and its standard error lines.
run_tool <- function(arguments) {
  err <- tempfile(tmpdir = work)
  out <- suppressWarnings(system2(tool, arguments, stdout = TRUE, stderr = err))
  status <- attr(out, "status")
  messages <- readLines(err)
  unlink(err)
  if (!is.null(status) && status != 0)
    stop(sprintf("armafit %s: exit status %d: %s", paste(arguments, collapse = " "), status,
                 paste(messages, collapse = "; ")))
  list(json = fromJSON(paste(out, collapse = "\n"), simplifyVector = FALSE), messages = messages)
}

# A JSON array or object of numbers as a numeric vector, NA for null (a value not finite).
numbers <- function(values) vapply(values, function(v) if (is.null(v)) NA_real_ else as.numeric(v), 0)

order_text <- function(p, q) sprintf("(%d,%d)", p, q)

tool_select <- function(file, criterion, extra = character(0)) {
  r <- run_tool(c("--select", "3,3", "--mean", "--criterion", criterion, extra, "--json", file))
  b <- Filter(function(c) isTRUE(c$best), r$json)[[1]]
  flag <- if (isTRUE(b$admissible)) "" else " inadmissible"
  list(p = b$ar, q = b$ma, text = paste0(order_text(b$ar, b$ma), flag), messages = r$messages)
}

r_select <- function(x, ic, max_order) {
  fit <- auto.arima(x, d = 0, seasonal = FALSE, stepwise = FALSE, approximation = FALSE,
                    ic = ic, max.p = max_order, max.q = max_order)
  o <- arimaorder(fit)
  mean <- "intercept" %in% names(coef(fit))
  list(p = o[["p"]], q = o[["q"]],
       text = paste0(order_text(o[["p"]], o[["q"]]), if (mean) "" else " zero mean"))
}

# The tool's fit of ARMA(p,q) with mean and its forecasts with 95% intervals.
tool_forecast <- function(file, p, q) {
  r <- run_tool(c("--ar", p, "--ma", q, "--mean", "--forecast", horizon, "--level", level,
                  "--json", file))
  j <- r$json
  band <- Filter(function(b) as.numeric(b$level) == level, j$intervals)[[1]]
  par <- numbers(j$parameters)
  list(par = par, sigma = numbers(list(j$sigma)), value = numbers(j$forecast),
       lower = numbers(band$lower), upper = numbers(band$upper),
       messages = r$messages)
}

max_relative <- function(x, reference) max(abs(x - reference) / abs(reference))
z <- qnorm(0.5 + level / 200)

select_rows <- list()
interval_rows <- list()
notes <- character(0)
for (name in names(series)) {
  x <- series[[name]]
  y <- as.numeric(x)
  n <- length(y)
  file <- file.path(work, paste0(gsub("[^A-Za-z0-9.]", "_", name), ".txt"))
  writeLines(sprintf("%.17g", y), file)

  tool_bic <- tool_select(file, "bic")
  tool_aic <- tool_select(file, "aic")
  tool_bic_all <- tool_select(file, "bic", "--allow-inadmissible")
  r_bic <- r_select(x, "bic", 5)
  r_bic_3 <- r_select(x, "bic", 3)
  r_aic <- r_select(x, "aic", 5)
  r_aic_3 <- r_select(x, "aic", 3)
  same <- function(a, b) if (a$p == b$p && a$q == b$q) "yes" else "no"
  select_rows[[name]] <- list(
    name = name, n = n, tool_bic = tool_bic$text,
    tool_bic_all = tool_bic_all$text,
    r_bic = r_bic$text, r_bic_3 = r_bic_3$text, agree_bic = same(tool_bic, r_bic),
    agree_bic_3 = same(tool_bic, r_bic_3), tool_aic = tool_aic$text, r_aic = r_aic$text,
    r_aic_3 = r_aic_3$text, agree_aic = same(tool_aic, r_aic),
    agree_aic_3 = same(tool_aic, r_aic_3))
  for (m in unique(c(tool_bic$messages, tool_aic$messages, tool_bic_all$messages)))
    notes <- c(notes, sprintf("%s, --select: %s", name, m))

  p <- tool_bic$p
  q <- tool_bic$q
  f <- tool_forecast(file, p, q)
  for (m in f$messages) notes <- c(notes, sprintf("%s, ARMA%s: %s", name, order_text(p, q), m))
  # R conditions on the first p observations with earlier residuals zero, as the tool does,
  # so with the tool's coefficients it has the tool's sum of squares S; its sigma^2 is
  # S / (n - p), the tool's S / (n - 1).
  fixed <- unname(f$par)
  r_said <- character(0)
  heard <- function(w) {
    r_said <<- c(r_said, conditionMessage(w))
    invokeRestart("muffleWarning")
  }
  pr <- tryCatch(withCallingHandlers({
    r_fit <- arima(y, order = c(p, 0, q), include.mean = TRUE, fixed = fixed,
                   transform.pars = FALSE, method = "CSS")
    predict(r_fit, n.ahead = horizon)
  }, warning = heard), error = function(e) e)
  for (m in unique(r_said)) notes <- c(notes, sprintf("%s, R: %s", name, m))
  if (inherits(pr, "error")) {
    notes <- c(notes, sprintf("%s, R failed: %s", name, conditionMessage(pr)))
    next
  }
  r_value <- as.numeric(pr$pred)
  r_se <- as.numeric(pr$se)
  r_sigma <- sqrt(r_fit$sigma2)
  tool_S <- f$sigma^2 * (n - 1)
  r_S <- r_fit$sigma2 * (n - p)
  # R's predict at the tool's sigma: what is left is R's state-space forecast (the Kalman
  # filter's state rather than the conditional residuals) and the state's own variance.
  r_se_at_tool_sigma <- r_se * f$sigma / r_sigma
  # The same intervals from the psi-weights in R, the tool's forecasts and sigma: an
  # independent check of the tool's interval arithmetic.
  ar <- fixed[seq_len(p)]
  ma <- fixed[p + seq_len(q)]
  psi <- c(1, ARMAtoMA(ar, ma, horizon - 1))
  psi_se <- f$sigma * sqrt(cumsum(psi^2))
  bounds <- c(f$lower, f$upper)
  r_bounds <- c(r_value - z * r_se, r_value + z * r_se)
  r_bounds_at_tool_sigma <- c(r_value - z * r_se_at_tool_sigma, r_value + z * r_se_at_tool_sigma)
  # A bound or forecast near zero makes its relative difference large; in units of R's
  # half-width z * se the differences read the same on every series.
  half <- z * c(r_se, r_se)
  interval_rows[[name]] <- list(
    name = name, model = paste0("ARMA", order_text(p, q)), n = n,
    sum_ratio = tool_S / r_S - 1,
    sigma_ratio = f$sigma / r_sigma, expected_ratio = sqrt((n - p) / (n - 1)),
    as_is = max_relative(bounds, r_bounds),
    as_is_half = max(abs(bounds - r_bounds) / half),
    at_tool_sigma = max_relative(bounds, r_bounds_at_tool_sigma),
    forecast_half = max(abs(f$value - r_value) / (z * r_se)),
    width = max_relative(f$upper - f$lower, 2 * z * r_se_at_tool_sigma),
    psi = max_relative(bounds, c(f$value - z * psi_se, f$value + z * psi_se)))
}

cat("**Order chosen**, ARMA(p,q) with mean (tool: `--select 3,3 --mean`; auto.arima: d = 0,",
    "seasonal = FALSE, stepwise = FALSE, approximation = FALSE, p, q <= 5 and p + q <= 5",
    "unless the column says p, q <= 3, with or without mean as it decides):\n\n")
cat("| series | n | tool, BIC | tool, BIC, inadmissible ranked too | auto.arima, BIC |",
    "auto.arima, BIC, p, q <= 3 | agree (BIC) | tool, AIC | auto.arima, AIC |",
    "auto.arima, AIC, p, q <= 3 | agree (AIC) |\n")
cat("|---|---|---|---|---|---|---|---|---|---|---|\n")
for (r in select_rows)
  cat(sprintf("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r$name, r$n,
              r$tool_bic, r$tool_bic_all, r$r_bic, r$r_bic_3, r$agree_bic, r$tool_aic, r$r_aic,
              r$r_aic_3, r$agree_aic))
agree <- function(key) sum(vapply(select_rows, function(r) r[[key]] == "yes", TRUE))
cat(sprintf(paste("\nSame order as auto.arima: %d of %d by BIC, %d of %d by AIC; against",
                  "auto.arima over the tool's orders (p, q <= 3) %d and %d.\n"),
            agree("agree_bic"), length(select_rows), agree("agree_aic"), length(select_rows),
            agree("agree_bic_3"), agree("agree_aic_3")))

cat(sprintf(paste("\n**%d%% prediction intervals**, h = 1 .. %d, of the tool's BIC choice against",
                  "R's predict() on arima(method = \"CSS\") with the tool's coefficients fixed;",
                  "each a maximum over h (and both bounds) of the relative difference, or of the",
                  "difference in units of R's half-width z se:\n\n"), level, horizon))
cat("| series | model | sigma tool / sigma R | sqrt((n-p)/(n-1)) | bounds, R as is |",
    "bounds, R as is, in half-widths | bounds, R at the tool's sigma | point forecasts, in half-widths |",
    "widths, R at the tool's sigma | bounds vs psi-weights in R |\n")
cat("|---|---|---|---|---|---|---|---|---|---|\n")
for (r in interval_rows)
  cat(sprintf("| %s | %s | %.6f | %.6f | %.1e | %.1e | %.1e | %.1e | %.1e | %.1e |\n", r$name,
              r$model, r$sigma_ratio, r$expected_ratio, r$as_is, r$as_is_half, r$at_tool_sigma,
              r$forecast_half, r$width, r$psi))
sums <- vapply(interval_rows, function(r) abs(r$sum_ratio), 0)
cat(sprintf(paste("\nR's sum of squares at the tool's coefficients, sigma2 (n - p), equals the",
                  "tool's sigma^2 (n - 1) to %.1e relative on every series.\n"), max(sums)))
if (length(notes) > 0) cat("\nThe tool's and R's messages:\n\n", paste0("- ", notes, "\n"), sep = "")
