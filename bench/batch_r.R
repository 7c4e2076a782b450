# R's side of bench/batch_bench.py: every key of a long-format file (columns key, value)
# fitted with arima(order = c(P, 0, Q), method = "CSS") and a mean, in a loop on one core.
# Reading and splitting the file are not timed.
#   Rscript bench/batch_r.R FILE P Q
# prints "fits F seconds S".
args <- commandArgs(trailingOnly = TRUE)
table <- read.csv(args[1], colClasses = c("character", "numeric"))
p <- as.integer(args[2])
q <- as.integer(args[3])
series <- split(table$value, factor(table$key, levels = unique(table$key)))
failed <- 0
started <- proc.time()[["elapsed"]]
for (y in series) {
  fit <- tryCatch(arima(y, order = c(p, 0, q), method = "CSS", include.mean = TRUE),
                  error = function(e) NULL)
  if (is.null(fit)) failed <- failed + 1
}
seconds <- proc.time()[["elapsed"]] - started
cat(sprintf("fits %d seconds %.6f failed %d\n", length(series), seconds, failed))
