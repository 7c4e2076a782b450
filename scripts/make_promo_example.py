#!/usr/bin/env python3
"""Writes the regressor examples of examples/data/: weekly sales with a 0/1 promotion column.

weekly_sales.csv (104 weeks of one store) with weekly_sales_future.csv (the promotions of
the next 4 weeks), and promo_stores.csv (78 weeks of three stores in long format, the
stores' rows interleaved week by week) with promo_stores_future.csv (the next 3 weeks of
each). Each store's sales are base + lift * promo + an AR(1) with coefficient 0.6 and
innovations of standard deviation 6, promotions in about a quarter of the weeks, from its
own seed; values are rounded to one decimal. Run from the repository's root:
scripts/make_promo_example.py
"""
import random

DATA = "examples/data/"


def store(seed, weeks, base, lift):
    rng = random.Random(seed)
    noise, rows = 0.0, []
    for t in range(weeks):
        promo = 1 if rng.random() < 0.25 else 0
        noise = 0.6 * noise + rng.gauss(0.0, 6.0)
        rows.append((t + 1, round(base + lift * promo + noise, 1), promo))
    return rows


def write(name, lines):
    with open(DATA + name, "w") as f:
        f.write("".join(line + "\n" for line in lines))


def main():
    rows = store(11, 104, 240.0, 35.0)
    write("weekly_sales.csv", ["week,sales,promo"] + [f"{w},{s},{p}" for w, s, p in rows])
    write("weekly_sales_future.csv", ["week,promo"] + [f"{105 + h},{p}" for h, p in enumerate([1, 0, 0, 1])])
    stores = {"north": store(21, 78, 180.0, 25.0), "south": store(22, 78, 320.0, 40.0),
              "west": store(23, 78, 95.0, 12.0)}
    write("promo_stores.csv", ["store,week,sales,promo"] +
          [f"{k},{r[w][0]},{r[w][1]},{r[w][2]}" for w in range(78) for k, r in stores.items()])
    plans = {"north": [1, 0, 0], "south": [0, 1, 0], "west": [0, 0, 1]}
    write("promo_stores_future.csv", ["store,week,promo"] +
          [f"{k},{79 + h},{p}" for k, plan in plans.items() for h, p in enumerate(plan)])


if __name__ == "__main__":
    main()
