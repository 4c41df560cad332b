"""Figures the benchmark scripts print from their sessions' times."""


def percentile(values, p):
    """The p-th percentile of values, nearest rank below."""
    values = sorted(values)
    return values[min(len(values) - 1, int(p / 100 * len(values)))]
