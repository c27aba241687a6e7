"""A listener folder left behind by a machine or container that stopped names process numbers that,
after the restart, may belong to other processes: `convert` must not take it for a running listener."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LISTENER = os.path.join(HERE, "soffice_listener.py")
SKIP = 77

if shutil.which("soffice") is None:
    print("soffice is not installed")
    sys.exit(SKIP)

with tempfile.TemporaryDirectory() as tmp:
    base = os.path.join(tmp, "base")
    watch = os.getpid()
    run = os.path.join(base, "run-%d" % watch)
    os.makedirs(run)
    # Alive, but neither the supervisor nor LibreOffice of that folder.
    with open(os.path.join(run, "state"), "w") as f:
        f.write('{"pipe": "qv_office_left_behind", "supervisor": 1, "office": %d}' % watch)
    source = os.path.join(tmp, "cells.csv")
    target = os.path.join(tmp, "cells.xlsx")
    with open(source, "w") as f:
        f.write("a,b\n1,=1+1\n")
    try:
        done = subprocess.run(
            [sys.executable, LISTENER, "convert", base, str(watch), source, target, "--load-filter",
             "Text - txt - csv (StarCalc)", "--load-options", "44,34,76,1", "--store-filter", "Calc Office Open XML"],
            capture_output=True, text=True, timeout=400)
        if done.returncode != 0 or not os.path.exists(target):
            print("the conversion failed: " + done.stderr)
            sys.exit(1)
    finally:
        subprocess.run([sys.executable, LISTENER, "stop", base, str(watch)], timeout=120)
    if os.path.exists(run):
        print("the listener's folder is left after its stop")
        sys.exit(1)
print("converted through a listener of its own")
