"""FitResult.summary(): the text table of a fit, and its coefficients as a DataFrame."""

import math
from typing import Any


def _number(value):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    if isinstance(value, float):
        return format(value, ".6g")
    return str(value)


def _rows(pairs, width):
    return [f"{name:<{width}}{_number(value)}" for name, value in pairs]


def _exact_rows(result):
    # An exact-likelihood fit's own figures; none for a css fit, whose summary is as it was.
    if not result.exact:
        return []
    rows = [("method", result.method), ("likelihood", "exact"), ("loglik", result.loglik),
            ("aicc", result.aicc)]
    return rows + ([("missing", result.missing)] if result.missing else [])


def summary_text(result: Any) -> str:
    """The model, the coefficients with their standard errors, the fit's figures, the
    roots, the residual check and any warnings, one readable block."""
    record = result._record
    lines = [f"{record['model']}   n = {record['n']}"]
    if record["n_fitted"] != record["n"]:
        lines[0] += f" ({record['n_fitted']} after differencing, which the terms refer to)"
    lines.append("")
    header = f"{'':<12}{'coef':>14}{'std err':>14}"
    lines += [header, "-" * len(header)]
    for name, value, error in zip(record["names"], record["params"], record["bse"]):
        lines.append(f"{name:<12}{_number(float(value)):>14}{_number(float(error)):>14}")
    lines.append("")
    box = record["ljung_box"]
    width = 22
    lines += _rows([("sigma", record["sigma"]),
                    ("neg_log_likelihood", record["neg_log_likelihood"]),
                    ("aic", record["aic"]), ("bic", record["bic"])] + _exact_rows(result)
                   + [("refits", record["refits"]),
                      ("AR root modulus", record["roots"]["ar"]),
                      ("MA root modulus", record["roots"]["ma"]),
                      ("admissible", "yes" if record["admissible"] else "no (a root below 1.01)")],
                   width)
    if box["available"]:
        lines.append(f"{'Ljung-Box':<{width}}Q({box['lag']}) = {_number(box['statistic'])}, "
                     f"df = {box['df']}, p = {_number(box['pvalue'])}")
    else:
        lines.append(f"{'Ljung-Box':<{width}}none (too few residuals, or all equal)")
    for warning in record["warnings"]:
        lines.append("warning: " + warning)
    return "\n".join(lines)


class Summary(str):
    """The text table of a fit (str() and print() show it; it is a str), with the
    coefficients as a DataFrame from as_frame()."""

    _result: Any

    def as_frame(self) -> Any:
        """The coefficients: coef, std_err, z (coef / std_err), p_value (two-sided, normal
        approximation) and the 95% interval lower_95, upper_95, one row per parameter.
        Needs pandas."""
        from ._frames import pandas
        if pandas is None:
            raise ImportError("Summary.as_frame needs pandas (Debian's python3-pandas)")
        result = self._result
        interval = result.conf_int(0.05)
        return pandas.DataFrame({"coef": result.params, "std_err": result.bse,
                                 "z": result.tvalues, "p_value": result.pvalues,
                                 "lower_95": interval["lower"], "upper_95": interval["upper"]})


def summary_of(result: Any) -> Summary:
    """The Summary of a FitResult."""
    summary = Summary(summary_text(result))
    summary._result = result
    return summary
