# Side by side with R's arima(method = "CSS"): called by bench/compare_r.sh as
#   Rscript bench/compare_r.R COMPARE_FITS ARMAFIT_TOOL WORK_DIR [LENGTHS]
# For every series it fits the same ARMA model with R (default optim settings, and a tight
# reltol), with one min_wrapper call from the tool's default start, and with the armafit
# tool (default scaling and polishing); it times each and judges every fit by the
# conditional sum of squares that compare_fits computes with one loop. Prints a Markdown
# table and a summary.
args <- commandArgs(trailingOnly = TRUE)
compare_fits <- args[1]
tool <- args[2]
work <- args[3]
lengths <- if (length(args) >= 4) as.numeric(strsplit(args[4], ",")[[1]]) else c(1e3, 1e4, 1e5)
dir.create(work, showWarnings = FALSE, recursive = TRUE)
tight <- list(reltol = 1e-14, maxit = 10000)

# R's MA terms enter with a plus sign, x_t = ... + e_t + theta_1 e_(t-1), as ours do; its
# CSS conditions on the first p observations with earlier residuals zero, as ours does.
simulated <- list(
  list(name = "ARMA(1,1)", ar = 0.6, ma = 0.3),
  list(name = "ARMA(2,1)", ar = c(0.5, -0.3), ma = 0.4),
  list(name = "AR(1)", ar = 0.7, ma = numeric(0)),
  list(name = "MA(2)", ar = numeric(0), ma = c(0.4, 0.3)))

cases <- list()
add_case <- function(label, y, p, q, mean) {
  cases[[length(cases) + 1]] <<- list(label = label, y = as.numeric(y), p = p, q = q, mean = mean)
}
set.seed(2026)
for (m in simulated) for (with_mean in c(TRUE, FALSE)) for (n in lengths) {
  y <- arima.sim(list(ar = m$ar, ma = m$ma), n = n) + if (with_mean) 10 else 0
  add_case(sprintf("simulated %s%s", m$name, if (with_mean) " + mean" else ""), y,
           length(m$ar), length(m$ma), with_mean)
}
add_case("lh, AR(1) + mean", lh, 1, 0, TRUE)
add_case("lh, AR(3) + mean", lh, 3, 0, TRUE)
add_case("lh, ARMA(1,1) + mean", lh, 1, 1, TRUE)
add_case("lynx, AR(2) + mean", lynx, 2, 0, TRUE)
add_case("Nile, ARMA(1,1) + mean", Nile, 1, 1, TRUE)
add_case("LakeHuron, AR(2) + mean", LakeHuron, 2, 0, TRUE)
add_case("WWWusage, ARMA(1,1) + mean", WWWusage, 1, 1, TRUE)

# Seconds per call of f, repeated until 0.3 s have passed; and f's last result.
timed <- function(f) {
  calls <- 0
  start <- proc.time()[["elapsed"]]
  repeat {
    result <- f()
    calls <- calls + 1
    elapsed <- proc.time()[["elapsed"]] - start
    if (elapsed >= 0.3) break
  }
  list(result = result, seconds = elapsed / calls)
}

fit_r <- function(case, control) {
  # optim's convergence code is kept and reported; its warning would repeat per call.
  t <- timed(function() suppressWarnings(
    arima(case$y, order = c(case$p, 0, case$q), include.mean = case$mean, method = "CSS",
          optim.control = control)))
  # coef() is ar1.., ma1.., intercept: the slot order of armafit.
  list(par = as.numeric(coef(t$result)), seconds = t$seconds, code = t$result$code)
}

fit_tool <- function(case, file) {
  arguments <- c("--ar", case$p, "--ma", case$q, if (case$mean) "--mean", "--json", file)
  # A whole run of the tool: process start, reading the file, the fit, its polish and the
  # standard errors and diagnostics it prints; its warnings (e.g. an explosive AR root) would
  # repeat per call, so what it writes to stderr is dropped.
  t <- timed(function() system2(tool, arguments, stdout = TRUE, stderr = FALSE))
  out <- t$result
  text <- paste(out, collapse = " ")
  inner <- sub('.*"parameters": \\{([^}]*)\\}.*', "\\1", text)
  values <- if (nchar(inner) == 0) numeric(0) else
    as.numeric(sub('.*: *', "", strsplit(inner, ",")[[1]]))
  list(par = values, seconds = t$seconds,
       refits = as.integer(sub('.*"refits": *([0-9]+).*', "\\1", text)),
       newton_steps = as.integer(sub('.*"newton_steps": *([0-9]+).*', "\\1", text)))
}

fit_single <- function(case, file) {
  out <- system2(compare_fits, c("time", file, case$p, case$q, as.integer(case$mean)), stdout = TRUE)
  fields <- strsplit(out, " ")[[1]]
  list(par = as.numeric(strsplit(fields[1], ",")[[1]]), seconds = as.numeric(fields[2]))
}

css <- function(case, file, sets) {
  text <- paste(vapply(sets, function(s) paste(sprintf("%.17g", s), collapse = ","), ""),
                collapse = ";")
  as.numeric(system2(compare_fits, c("css", file, case$p, case$q, as.integer(case$mean),
                                     shQuote(text)), stdout = TRUE))
}

relative <- function(x, reference) (x - reference) / reference
ms <- function(s) sprintf("%.3g", 1000 * s)

rows <- list()
cat("| series | n | R default ms | R tight ms | min_wrapper ms | armafit tool ms |",
    "R tight / min_wrapper | R tight / tool | CSS of R tight | R default | one min_wrapper |",
    "armafit tool | refits | Newton steps |\n")
cat("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
for (i in seq_along(cases)) {
  case <- cases[[i]]
  file <- file.path(work, sprintf("series_%02d.txt", i))
  writeLines(sprintf("%.17g", case$y), file)
  r_default <- fit_r(case, list())
  r_tight <- fit_r(case, tight)
  single <- fit_single(case, file)
  polished <- fit_tool(case, file)
  s <- css(case, file, list(r_default$par, r_tight$par, single$par, polished$par))
  rows[[i]] <- list(label = case$label, n = length(case$y), s = s,
                    codes = c(r_default$code, r_tight$code), refits = polished$refits)
  cat(sprintf("| %s | %d | %s | %s | %s | %s | %.1f | %.1f | %.10g | %.1e | %.1e | %.1e | %d | %d |\n",
              case$label, length(case$y), ms(r_default$seconds), ms(r_tight$seconds),
              ms(single$seconds), ms(polished$seconds), r_tight$seconds / single$seconds,
              r_tight$seconds / polished$seconds, s[2], relative(s[1], s[2]),
              relative(s[3], s[2]), relative(s[4], s[2]), polished$refits, polished$newton_steps))
}

cat("\nCSS columns after the first: (CSS - CSS of R tight) / CSS of R tight; negative is a lower sum than R's.\n")
single_excess <- vapply(rows, function(r) relative(r$s[3], min(r$s[2], r$s[4])), 0)
polished_excess <- vapply(rows, function(r) relative(r$s[4], r$s[2]), 0)
early <- single_excess > 1e-9
cat(sprintf("One min_wrapper call stopped early (CSS above the better of R tight and the tool by more than 1e-9) in %d of %d series; largest excess %.2g, median excess of those %.2g.\n",
            sum(early), length(rows), max(single_excess),
            if (any(early)) median(single_excess[early]) else 0))
cat(sprintf("The polished fit is above R tight by more than 1e-9 in %d of %d series%s.\n",
            sum(polished_excess > 1e-9), length(rows),
            if (any(polished_excess > 1e-9)) paste0(": ", paste(vapply(rows[polished_excess > 1e-9],
              function(r) sprintf("%s n=%d (%.2g)", r$label, r$n, relative(r$s[4], r$s[2])), ""),
              collapse = "; ")) else ""))
codes <- vapply(rows, function(r) paste(r$codes, collapse = "/"), "")
cat(sprintf("optim convergence codes (default/tight) other than 0/0: %s\n",
            paste(c(sprintf("%s n=%d: %s", vapply(rows, `[[`, "", "label"),
                            vapply(rows, `[[`, 0L, "n"), codes)[codes != "0/0"], "none")[1:max(1, sum(codes != "0/0"))],
                  collapse = "; ")))
