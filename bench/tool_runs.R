# What the R sides of the benchmarks share (sourced from the repository's root, where the
# bench scripts run): the real non-seasonal series they compare on, their horizons, and
# the armafit tool run for its JSON. run_tool reads the script's own `tool`.

# Annual, quarterly and other non-seasonal series: short and long, trending and not.
nonseasonal_series <- function() {
  es <- EuStockMarkets
  list(
    Nile = Nile, LakeHuron = LakeHuron, lynx = lynx, sunspot.year = sunspot.year,
    nhtemp = nhtemp, discoveries = discoveries, airmiles = airmiles, uspop = uspop,
    austres = austres, freeny.y = freeny.y, BJsales = BJsales, BJsales.lead = BJsales.lead,
    WWWusage = WWWusage, lh = lh, DAX = es[, "DAX"], SMI = es[, "SMI"], CAC = es[, "CAC"],
    FTSE = es[, "FTSE"], kms = Seatbelts[, "kms"], PetrolPrice = Seatbelts[, "PetrolPrice"],
    beaver1 = ts(beaver1$temp), beaver2 = ts(beaver2$temp))
}
# 6 held out of annual series (dated by year), 8 of the others.
nonseasonal_horizon <- function(x) if (frequency(x) == 1 && !is.null(tsp(x)) && tsp(x)[1] > 1000) 6 else 8

# The tool's standard output, its lines; stops on a failed run.
tool_output <- function(arguments) {
  out <- suppressWarnings(system2(tool, arguments, stdout = TRUE, stderr = FALSE))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0)
    stop(sprintf("armafit %s: exit status %d", paste(arguments, collapse = " "), status))
  out
}
run_tool <- function(arguments) fromJSON(paste(tool_output(arguments), collapse = "\n"), simplifyVector = FALSE)
# run() called `times` times: its last value and the least time a call took, so that a
# moment's load on the machine counts against neither side.
least_time <- function(run, times = 3) {
  best <- Inf
  for (i in seq_len(times)) {
    seconds <- system.time(value <- run())[["elapsed"]]
    best <- min(best, seconds)
  }
  list(value = value, seconds = best)
}
numbers <- function(v) vapply(v, function(x) if (is.null(x)) NA_real_ else as.numeric(x), 0)
