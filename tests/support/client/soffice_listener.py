"""One running LibreOffice for all the conversions of a test program.

A whole LibreOffice start costs seconds (4 s or more a file here; through a running one a
conversion takes under 1 s), and `soffice --convert-to` handed to a running instance of the same
profile makes that instance quit once converted (7.4), so conversions go over UNO. `convert` starts the listener of BASE on first use (under a lock, so cases running
side by side start one) and converts through it over UNO; a small supervisor process keeps the
listener while the process WATCH lives (ctest for the cases of a ctest run, the test program
itself otherwise) and then ends it and removes its folder. A listener left by a killed run is
ended by its supervisor; a folder left by a killed supervisor is removed by the next `convert`.

  soffice_listener.py convert BASE WATCH SOURCE TARGET [--load-filter F] [--load-options O]
                      --store-filter F [--store-options O]
  soffice_listener.py stop BASE WATCH
Exit 0 when done; otherwise 1 and LibreOffice's message on stderr.
"""
import argparse
import faulthandler
import fcntl
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

START_TIMEOUT_S = 180
POLL_S = 0.2


def run_dir(base, watch):
    return os.path.join(base, "run-%d" % watch)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def read_state(run):
    try:
        with open(os.path.join(run, "state")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def log_tail(run):
    try:
        with open(os.path.join(run, "soffice.log"), errors="replace") as f:
            return f.read()[-2000:].strip()
    except OSError:
        return ""


def end_group(pgid, wait_s):
    """Ends the process group of a listener: TERM, then KILL."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + wait_s
        while time.monotonic() < deadline:
            try:
                os.killpg(pgid, 0)
            except ProcessLookupError:
                return
            time.sleep(POLL_S)


def remove_stale(base):
    """Folders of runs whose watched process is gone, with whatever they left running."""
    try:
        names = os.listdir(base)
    except OSError:
        return
    for name in names:
        if not name.startswith("run-") or not name[4:].isdigit() or alive(int(name[4:])):
            continue
        run = os.path.join(base, name)
        end_leftovers(read_state(run))
        shutil.rmtree(run, ignore_errors=True)


def theirs(state):
    """The processes of a state that still run as what it names: after a restart of the machine
    or container the numbers of a left folder's processes may belong to others."""
    if not state:
        return []
    return [state[key] for key, mark in (("supervisor", os.path.basename(__file__)), ("office", state["pipe"]))
            if alive(state[key]) and mark in cmdline(state[key])]


def end_leftovers(state):
    """The supervisor and LibreOffice of a state, when still running (and still theirs)."""
    for pid in theirs(state):
        end_group(pid, 5)


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().decode(errors="replace")
    except OSError:
        return ""


# The supervisor ---------------------------------------------------------------------------------


def uno_desktop(pipe):
    import uno

    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    remote = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    return remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)


def launch_office(run, pipe):
    env = dict(os.environ)
    # Its caches and temporary files stay in the run's folder, not in that of the case that
    # happened to start it (removed when that case ends).
    for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
        path = os.path.join(run, "env", var)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[var] = path
    # It shows cells as an en-US user sees them, whatever the locale of the case that started it:
    # the tests compare its texts, and the files they read carry numbers, not a locale's texts.
    env["LC_ALL"] = "C.UTF-8"
    env.pop("LANGUAGE", None)
    profile = pathlib.Path(run, "profile").absolute().as_uri()
    log = open(os.path.join(run, "soffice.log"), "ab")
    return subprocess.Popen(
        ["soffice", "-env:UserInstallation=" + profile, "--headless", "--invisible", "--norestore", "--nologo",
         "--nodefault", "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=env, start_new_session=True)


def wait_answering(office, pipe):
    deadline = time.monotonic() + START_TIMEOUT_S
    while time.monotonic() < deadline:
        if office.poll() is not None:
            return "LibreOffice ended at start (exit %d)" % office.returncode
        try:
            uno_desktop(pipe)
            return None
        except Exception:  # not listening yet
            time.sleep(POLL_S)
    return "LibreOffice did not answer within %d s" % START_TIMEOUT_S


def write_atomic(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def serve(base, watch):
    run = run_dir(base, watch)
    pipe = "qv_office_%d" % os.getpid()
    office = launch_office(run, pipe)
    failure = wait_answering(office, pipe)
    if failure:
        write_atomic(os.path.join(run, "failed"), failure + "\n" + log_tail(run))
        end_group(office.pid, 5)
        return
    write_atomic(os.path.join(run, "state"), json.dumps({"pipe": pipe, "supervisor": os.getpid(), "office": office.pid}))
    stop_file = os.path.join(run, "stop")
    while alive(watch) and office.poll() is None and not os.path.exists(stop_file):
        time.sleep(POLL_S * 2)
    if office.poll() is None:
        try:
            uno_desktop(pipe).terminate()
            office.wait(10)
        except Exception:
            pass
        end_group(office.pid, 5)
    shutil.rmtree(run, ignore_errors=True)


# The clients -----------------------------------------------------------------------------------


def ensure_listener(base, watch):
    """The state of the running listener of (base, watch), started when there is none."""
    os.makedirs(base, exist_ok=True)
    with open(os.path.join(base, "start.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        remove_stale(base)
        run = run_dir(base, watch)
        state = read_state(run)
        if state and len(theirs(state)) == 2:
            return state, None
        if os.path.exists(run):
            stop(base, watch)
        os.makedirs(run)
        with open(os.path.join(run, "supervisor.log"), "ab") as log:
            supervisor = subprocess.Popen(
                [sys.executable, os.path.abspath(__file__), "serve", base, str(watch)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                close_fds=True, cwd=run)
        while True:
            state = read_state(run)
            if state:
                return state, None
            try:
                with open(os.path.join(run, "failed")) as f:
                    return None, f.read()
            except OSError:
                pass
            if supervisor.poll() is not None:
                try:
                    with open(os.path.join(run, "supervisor.log"), errors="replace") as f:
                        said = f.read()[-2000:].strip()
                except OSError:
                    said = ""
                return None, "the listener's supervisor ended (exit %d) %s" % (supervisor.returncode, said)
            time.sleep(POLL_S)


def convert(args):
    try:
        import uno
        from com.sun.star.beans import PropertyValue
    except ImportError:
        print("%s has no LibreOffice UNO bridge: install python3-uno (scripts/setup does)" % sys.executable,
              file=sys.stderr)
        return 1
    state, failure = ensure_listener(args.base, args.watch)
    if failure:
        print("LibreOffice did not start: " + failure, file=sys.stderr)
        return 1

    def props(**values):
        out = []
        for name, value in values.items():
            if value is None or value == "":
                continue
            p = PropertyValue()
            p.Name, p.Value = name, value
            out.append(p)
        return tuple(out)

    run = run_dir(args.base, args.watch)
    # One conversion at a time, as with one soffice a file: cases of a program may run side by side.
    with open(os.path.join(run, "convert.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            desktop = uno_desktop(state["pipe"])
            doc = desktop.loadComponentFromURL(
                uno.systemPathToFileUrl(os.path.abspath(args.source)), "_blank", 0,
                props(Hidden=True, ReadOnly=True, FilterName=args.load_filter, FilterOptions=args.load_options))
            if doc is None:
                print("LibreOffice could not open %s" % args.source, file=sys.stderr)
                return 1
            try:
                doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(args.target)),
                               props(FilterName=args.store_filter, FilterOptions=args.store_options, Overwrite=True))
            finally:
                doc.close(True)
        except Exception as e:  # UNO's exceptions carry LibreOffice's message
            message = getattr(e, "Message", "") or str(e)
            print("%s: %s%s" % (type(e).__name__, message, listener_said(run, state)), file=sys.stderr)
            return 1
    if not os.path.exists(args.target):
        print("LibreOffice stored no %s, and said nothing of it%s" % (args.target, listener_said(run, state)),
              file=sys.stderr)
        return 1
    return 0


def listener_said(run, state):
    """Whether the listener still runs, and the end of its log: what a failed conversion adds."""
    running = "runs" if len(theirs(state)) == 2 else "has ended"
    tail = log_tail(run)
    return " (the listener %s%s)" % (running, "; its log: " + tail if tail else "")


def stop(base, watch):
    run = run_dir(base, watch)
    state = read_state(run)
    if state and state["supervisor"] in theirs(state):
        write_atomic(os.path.join(run, "stop"), "")
        deadline = time.monotonic() + 30
        while alive(state["supervisor"]) and time.monotonic() < deadline:
            time.sleep(POLL_S)
    end_leftovers(state)
    shutil.rmtree(run, ignore_errors=True)
    return 0


def main():
    # A crash of the UNO bridge then leaves its stack on stderr, which the test shows.
    faulthandler.enable()
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("convert", "stop", "serve"):
        p = sub.add_parser(name)
        p.add_argument("base")
        p.add_argument("watch", type=int)
        if name == "convert":
            p.add_argument("source")
            p.add_argument("target")
            p.add_argument("--load-filter")
            p.add_argument("--load-options")
            p.add_argument("--store-filter", required=True)
            p.add_argument("--store-options")
    args = parser.parse_args()
    args.base = os.path.abspath(args.base)
    if args.command == "convert":
        return convert(args)
    if args.command == "stop":
        return stop(args.base, args.watch)
    serve(args.base, args.watch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
