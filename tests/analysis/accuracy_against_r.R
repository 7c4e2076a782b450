# Scores the forecasts of a backtest with the forecast package's accuracy():
#   Rscript accuracy_against_r.R SERIES FORECASTS PERIOD OUT
# SERIES: one value a line; FORECASTS: CSV with train_n, h, forecast, actual and the bounds
# lower80, upper80, lower95, upper95. Writes OUT: CSV of part (pooled, h1, h2, ...),
# measure and value. sMAPE, coverage and the interval score, which accuracy() does not
# give, follow their definitions here.
suppressMessages(library(forecast))
args <- commandArgs(trailingOnly = TRUE)
y <- scan(args[1], quiet = TRUE)
rows <- read.csv(args[2])
period <- as.integer(args[3])
origins <- unique(rows$train_n)

# The MASE scale of each origin: accuracy() of its own forecasts, MAE / MASE.
scale_of <- sapply(origins, function(n_train) {
  part <- rows[rows$train_n == n_train, ]
  x <- ts(y[1:n_train], frequency = period)
  f <- structure(list(mean = ts(part$forecast, start = tsp(x)[2] + 1 / period, frequency = period),
                      x = x, fitted = x), class = "forecast")
  a <- if (period > 1) accuracy(f, part$actual, d = 0, D = 1) else accuracy(f, part$actual)
  a["Test set", "MAE"] / a["Test set", "MASE"]
})
rows$scale <- scale_of[match(rows$train_n, origins)]

score <- function(part) {
  a <- accuracy(part$forecast, part$actual)
  e <- part$actual - part$forecast
  interval <- function(level) {
    lower <- part[[paste0("lower", level)]]
    upper <- part[[paste0("upper", level)]]
    alpha <- 1 - level / 100
    c(mean(lower <= part$actual & part$actual <= upper),
      mean(upper - lower + 2 / alpha * pmax(lower - part$actual, 0) +
             2 / alpha * pmax(part$actual - upper, 0)))
  }
  i80 <- interval(80)
  i95 <- interval(95)
  c(mae = a[1, "MAE"], rmse = a[1, "RMSE"], mape = a[1, "MAPE"], bias = a[1, "ME"],
    mase = mean(abs(e) / part$scale),
    smape = mean(200 * abs(e) / (abs(part$actual) + abs(part$forecast))),
    coverage80 = i80[1], winkler80 = i80[2], coverage95 = i95[1], winkler95 = i95[2])
}

out <- NULL
add <- function(name, values) {
  out <<- rbind(out, data.frame(part = name, measure = names(values), value = values))
}
add("pooled", score(rows))
for (h in sort(unique(rows$h))) add(paste0("h", h), score(rows[rows$h == h, ]))
write.csv(out, args[4], row.names = FALSE)
