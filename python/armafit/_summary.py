"""The text table of fit_result.summary()."""

import math


def _number(value):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    if isinstance(value, float):
        return format(value, ".6g")
    return str(value)


def _rows(pairs, width):
    return [f"{name:<{width}}{_number(value)}" for name, value in pairs]


def summary_text(result):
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
                    ("aic", record["aic"]), ("bic", record["bic"]),
                    ("refits", record["refits"]),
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
