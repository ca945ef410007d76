#!/usr/bin/env python3
"""Runs lumora.exe with the stand-in engine under Wine and checks what the engine saw.

  wine_host_tests.py BUILD_DIR WORK_DIR CASE

BUILD_DIR holds the cross-built lumora.exe, lumora_engine.dll, dwmapi.dll (the recorder) and
lumora_host_driver.exe; WORK_DIR holds the shared Wine prefix and one folder per run. CASE is
prefix-up, prefix-down or one of the checks below.
"""
import os
import shutil
import subprocess
import sys
import time

BUILD, WORK, CASE = sys.argv[1], sys.argv[2], sys.argv[3]
PREFIX = os.path.join(WORK, "prefix")
RUN_TIMEOUT = 60
STATUS_DLL_NOT_FOUND = 0xC0000135
PROGRAM_FILES = ["lumora.exe", "lumora_engine.dll", "dwmapi.dll", "lumora_host_driver.exe"]


def wine_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LUMORA_STANDIN_")}
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all",
               # No installer dialogs; the recording dwmapi.dll beside the program wins over Wine's own.
               WINEDLLOVERRIDES="mscoree,mshtml=;dwmapi=n,b")
    env.update(extra)
    return env


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def prefix_up():
    if not os.environ.get("DISPLAY"):
        raise Failure("no DISPLAY: run the tests through scripts/with-session")
    os.makedirs(WORK, exist_ok=True)
    # A server left by an interrupted run would hold the prefix's old state.
    subprocess.run(["wineserver", "-k"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    stamp = os.path.join(PREFIX, ".lumora-wine-version")
    if not (os.path.exists(stamp) and open(stamp).read() == version):
        shutil.rmtree(PREFIX, ignore_errors=True)
        started = time.monotonic()
        subprocess.run(["wineboot", "--init"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240, check=True)
        subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=120)
        with open(stamp, "w") as f:
            f.write(version)
        print(f"created the Wine prefix in {time.monotonic() - started:.1f}s")
    # One server for the whole run; detached so it never holds the test runner's pipes.
    subprocess.Popen(["wineserver", "-p"], env=wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, start_new_session=True).wait()
    # The first program of a session starts Wine's services and desktop; do that here, away from the checks.
    subprocess.run(["wine", "cmd", "/c", "exit"], env=wine_env(), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)


def prefix_down():
    subprocess.run(["wineserver", "-k"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Run:
    """One start of the program in a folder of its own, with the report the engine and the recorder write."""

    def __init__(self, name, files=PROGRAM_FILES):
        self.dir = os.path.join(WORK, "runs", name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        for f in files:
            shutil.copy2(os.path.join(BUILD, f), self.dir)
        self.report_path = os.path.join(self.dir, "report.txt")

    def wine(self, program, args, fail=None):
        extra = {"LUMORA_STANDIN_REPORT": windows_path(self.report_path)}
        if fail:
            extra["LUMORA_STANDIN_FAIL"] = fail
        # Output goes to files, not pipes: Wine's own background processes may inherit them and outlive the run.
        # The run's folder is the working directory: Wine also looks there for DLLs.
        out_path, err_path = os.path.join(self.dir, "stdout.txt"), os.path.join(self.dir, "stderr.txt")
        with open(out_path, "w") as out, open(err_path, "w") as err:
            proc = subprocess.Popen(["wine", os.path.join(self.dir, program)] + args, cwd=self.dir,
                                    env=wine_env(**extra), stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            try:
                proc.wait(timeout=RUN_TIMEOUT)
                timed_out = False
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                timed_out = True
        with open(out_path) as out, open(err_path) as err:
            self.stdout, self.stderr, self.returncode = out.read(), err.read(), proc.returncode
        if timed_out:
            raise Failure(f"{program} {args} did not finish in {RUN_TIMEOUT}s; it wrote {self.stdout!r}"
                          f" {self.stderr!r}, report: {self.report()}")
        return self.stdout

    def drive(self, *steps, fail=None):
        out = self.wine("lumora_host_driver.exe", list(steps), fail=fail)
        check("driver-error" not in out, f"driver: {out.strip()}")
        return out.split()

    def report(self):
        if not os.path.exists(self.report_path):
            return []
        with open(self.report_path, encoding="utf-8") as f:
            return [line.split() for line in f.read().splitlines()]

    def lines(self, kind):
        return [line[1:] for line in self.report() if line[0] == kind]

    def one(self, kind):
        found = self.lines(kind)
        check(len(found) == 1, f"expected one '{kind}' line, report: {self.report()}")
        return found[0]

    def fields(self, kind):
        return dict(field.split("=", 1) for field in self.one(kind) if "=" in field)


def ints(values):
    return [int(v) for v in values]


def case_placement():
    # Origin (10, 10) and 1280 x 720 logical pixels, scaled by the monitor's DPI and truncated.
    table = [(96, [10, 10, 1280, 720]), (120, [12, 12, 1600, 900]), (144, [15, 15, 1920, 1080])]
    for dpi, expected in table:
        run = Run(f"placement-{dpi}")
        out = run.drive(f"dpi={dpi}", "light=1", "run=", "shown", "close", "exit")
        check(out == ["shown", "exit=0"], f"{dpi} DPI: driver said {out}")
        check(run.one("dpi") == [str(dpi)], f"{dpi} DPI: the host asked for the DPI {run.lines('dpi')}")
        window = ints(run.one("window"))
        check(window == expected, f"{dpi} DPI: window at {window}, expected {expected}"
              + (" (a window wider than the display is clipped: run on a 1920x1080 display)" if window[2] < expected[2] else ""))
        frame = run.fields("frame")
        # Wine 8 treats every program as per-monitor aware; the manifest itself is read by check_resources.py.
        check(frame["awareness"] == "2", f"{dpi} DPI: the window is not per-monitor DPI aware: {frame}")
        check(frame["visible_before"] == "0" and frame["visible_after"] == "1",
              f"{dpi} DPI: the window must appear with the first frame: {frame}")
        check(frame["parent_is_top"] == "1", f"{dpi} DPI: the view is not a child of the window: {frame}")
        client = ints(run.one("client"))
        check(ints(run.one("view-size")) == client, f"{dpi} DPI: view created at {run.one('view-size')}, client area {client}")
        check(ints(run.one("child")) == [0, 0] + client, f"{dpi} DPI: the view {run.one('child')} does not fill {client}")


def utf8_hex(text):
    return text.encode("utf-8").hex() if text else "-"


def case_engine():
    # Arguments cross as UTF-8 exactly as Windows splits them; an argument that is not valid UTF-16 arrives empty.
    tail = r'--foo "a b" \u0633\u0644\u0627\u0645 x\uD800y \uD83C\uDFAC "\uDC00"'
    expected = ["--foo", "a b", "سلام", "", "\U0001F3AC", ""]
    run = Run("engine")
    out = run.drive("dpi=96", "light=1", f"run={tail}", "shown", "probe=41", "fontchange", "close", "exit")
    check(out == ["shown", "probe=42", "exit=0"], f"driver said {out}")
    engine = run.fields("project")
    check(engine == {"assets": "data\\assets", "icu": "data\\icudtl.dat", "module": "data\\app.dll", "entry": "-"},
          f"project: {engine}")
    args = [line[0] for line in run.lines("arg")]
    check(args == [utf8_hex(a) for a in expected], f"arguments {args}, expected {[utf8_hex(a) for a in expected]}")
    check(run.lines("probe") == [["41"]], f"the engine did not get the window's message: {run.lines('probe')}")
    check(run.lines("fonts") == [["reloaded"]], "a font change did not reload the engine's fonts")
    kinds = [line[0] + (" " + line[1] if line[0] in ("view", "engine") else "") for line in run.report()]
    check(kinds[-2:] == ["view destroyed", "engine destroyed"], f"the engine was not released on close: {kinds}")
    check("registrar" not in kinds, "the host asked for a plugin registrar")


def dwm(run):
    calls = run.lines("dwm")
    for call in calls:
        fields = dict(f.split("=") for f in call)
        check(fields["attribute"] == "20" and fields["size"] == "4", f"unexpected caption attribute call {fields}")
        check(fields["top_level"] == "1" and fields["title_lumora"] == "1", f"attribute set on another window {fields}")
    return [dict(f.split("=") for f in call)["value"] for call in calls]


def case_caption():
    # Dark app mode gives a dark caption; each colourisation message reads the registry again.
    run = Run("caption-dark")
    out = run.drive("light=0", "run=", "shown", "theme=1", "theme=0", "close", "exit")
    check(out == ["shown", "exit=0"], f"driver said {out}")
    check(dwm(run) == ["1", "0", "1"], f"dark mode asked for: {dwm(run)}, expected on, off, on")

    # No value: the caption is left alone until one appears.
    run = Run("caption-unset")
    out = run.drive("light=none", "run=", "shown", "theme=none", "theme=1", "close", "exit")
    check(out == ["shown", "exit=0"], f"driver said {out}")
    check(dwm(run) == ["0"], f"with no value: {dwm(run)}, expected nothing until light mode is set")


def case_exit_codes():
    run = Run("exit-close")
    check(run.drive("run=", "shown", "close", "exit") == ["shown", "exit=0"], "closing the window did not exit 0")

    for step in ("engine", "view"):
        run = Run(f"exit-{step}")
        run.wine("lumora.exe", [], fail=step)
        check(run.returncode == 1, f"{step} failing: exit code {run.returncode}, expected 1")
        check("frame" not in [line[0] for line in run.report()], f"{step} failing: a frame was drawn")
        wants_message = step == "view"
        check(("Failed to create view controller." in run.stderr) == wants_message,
              f"{step} failing: standard error was {run.stderr!r}")

    # The engine is a load-time import: without it the system does not start the program.
    run = Run("exit-no-engine", files=[f for f in PROGRAM_FILES if f != "lumora_engine.dll"])
    out = run.drive("run=", "exit")
    check(out == [f"exit={STATUS_DLL_NOT_FOUND}"], f"without the engine DLL: {out}, expected exit={STATUS_DLL_NOT_FOUND}")
    check(run.report() == [], f"without the engine DLL something ran: {run.report()}")


CASES = {
    "prefix-up": prefix_up,
    "prefix-down": prefix_down,
    "placement": case_placement,
    "engine": case_engine,
    "caption": case_caption,
    "exit-codes": case_exit_codes,
}

if __name__ == "__main__":
    try:
        CASES[CASE]()
    except Failure as failure:
        print(f"FAIL {CASE}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"ok {CASE}")
