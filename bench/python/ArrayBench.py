"""GetImageArray into numpy and LoadFromImageArray from numpy of a
4000 x 3000 image, beside a memcpy of the same 48 MB (numpy's copyto).

    PYTHONPATH=build/python /usr/bin/python3 bench/python/ArrayBench.py
"""
import time

import numpy as np

import orvanta

W, H = 4000, 3000


def best(f, repeats=7):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    rng = np.random.default_rng(1)
    pixels = rng.integers(0, 256, size=(H, W, 4), dtype=np.uint8)
    target = np.empty_like(pixels)
    c = orvanta.Control()
    assert c.LoadFromImageArray(pixels)
    copy = best(lambda: np.copyto(target, pixels))
    # The members hand out and take in new memory: a copy into memory just
    # allocated (its pages touched for the first time) is their floor.
    fresh = best(lambda: pixels.copy())
    get = best(lambda: c.GetImageArray())
    load = best(lambda: c.LoadFromImageArray(pixels))
    print(f"memcpy {W} x {H}:        {copy * 1e3:8.2f} ms")
    print(f"memcpy into new memory:  {fresh * 1e3:8.2f} ms")
    for name, t in (("GetImageArray", get), ("LoadFromImageArray", load)):
        print(f"{name + ':':<25}{t * 1e3:8.2f} ms  ({t / copy:.2f} x memcpy, {t / fresh:.2f} x memcpy into new memory)")


if __name__ == "__main__":
    main()
