import matplotlib
import numpy as np
import pandas as pd

import zor

matplotlib.use("Agg")  # draw to a file, no window needed
import matplotlib.pyplot as plt  # noqa: E402

voltages = np.round(np.arange(0.5, 1.0001, 0.1), 2)
rows = []
with zor.Bench(simulate=True) as bench:  # simulate=False (the default) measures the modules on USB
    outputs = [module.output for module in bench.modules]
    for volts in voltages:
        run = bench.measure(interval=0.1, points=10, voltages=volts, journal=False).wait()
        rows.append([run.values[output - 1].mean() for output in outputs])

table = pd.DataFrame(rows, index=pd.Index(voltages, name="control voltage [V]"),
                     columns=[f"output {output} [µA]" for output in outputs])
print(table.to_string(float_format="{:.4f}".format))

axes = table.plot(logy=True, marker="o", title="Gain curve")
axes.set_ylabel("mean current [µA]")
plt.savefig("gain_curve.png", dpi=100)
