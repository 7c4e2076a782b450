/*
 * Returns the help section on scoring forecasts against held-out values, as one fixed string. It
 * takes no input and reads no state, so the option names, defaults and formulas are prose, to be
 * kept in step by hand with the code that parses the options and computes the measures.
 */
#include "options.h"

namespace armafit_cli
{
    // The example in the text, traced: with H = 6, K = 10 and S = 2 the fits use the first n - 24,
    // n - 22, ..., n - 6 observations, and 60 forecasts are pooled.
    std::string backtest_help_text()
    {
        // In a raw literal, line breaks and indents are printed as typed. The text begins right
        // after the opening parenthesis, so no blank line comes first, and its last line is empty
        // to set it off from what follows. A closing parenthesis directly before a double quote
        // would end it early.
        return
R"(Accuracy
  --holdout H          fit on all but the last H observations with every option above
                       (--auto, --select, --diff, ...), forecast those H and score the
                       forecasts against the values held out.       e.g. --holdout 12
  --backtest H         rolling origin: K fits, to the first n - H - (K - 1) S, ...,
  --origins K          n - H - S, n - H observations, each made afresh (--auto chooses
  --step S             again at each origin) and each forecasting H steps; scored per
                       step h and pooled over all K H forecasts. Default K = 1, S = 1.
                                              e.g. --backtest 6 --origins 10 --step 2
  --accuracy-file F    with --by: the summary over keys as CSV in F (without it: after
                       the table, as the last line of jsonl, or on standard error after
                       csv rows).                   e.g. --accuracy-file accuracy.csv
  --forecast-file F    with --by: every origin's forecasts (key, train_n, h, actual,
                       value and the bounds loL, hiL of each level) as CSV in F.
  The measures, as defined by Hyndman and Koehler (2006) and used in the M-competitions,
  with the error e = actual - forecast (a positive bias: forecasts too low):
    mae         mean |e|
    rmse        sqrt(mean e^2)
    mape        mean 100 |e| / |actual|, leaving out the actuals that are 0
    smape       mean 200 |e| / (|actual| + |forecast|): on the scale 0 .. 200, leaving
                out the forecasts where both are 0
    mase        mean |e| / s, s the mean |y_t - y_{t-1}| of that origin's training part:
                the in-sample error of the naive forecast (below 1: better than it);
                with --period S the seasonal naive one's, the mean |y_t - y_{t-S}|
    bias        mean e
    coverageL   the share of actuals inside the L% prediction interval (one per --level)
    winklerL    the interval score: the mean of the interval's width plus 2 / alpha
                times the distance of an actual outside it, alpha = 1 - L / 100 (lower
                is better; it rewards narrow intervals that cover)
  A mean of no terms (mape with every actual 0) is nan, null in JSON. A training part that
  the naive forecast fits without an error (a constant one) makes MASE undefined (inf, or
  nan where the forecast is exact too), with a warning naming the origin. With --by each key
  gets one row of its pooled measures, and a key too short for the origins an error row
  while the others go on; the summary gives the mean and median of each measure over the
  keys scored and the coverage pooled over all their forecasts.

)";
    }
}
