#!/usr/bin/env python3
"""scripts/test-cases on a ctest report that mixes single tests with tests running whole
GoogleTest suites: every case is counted once, and every failure is named, including suites
that left no report."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test-cases")


def junit_case(name, status, inner=""):
    return f'<testcase name="{name}" classname="{name}" time="0" status="{status}">{inner}</testcase>'


def gtest_report(path, suite, cases):
    """cases: (name, failed, skipped) tuples; a disabled case is listed as NOTRUN."""
    entries = [{"name": n, "status": "RUN", "result": "SKIPPED" if s else "COMPLETED",
                **({"failures": [{"failure": "x"}]} if f else {})} for n, f, s in cases]
    entries.append({"name": "DISABLED_Off", "status": "NOTRUN", "result": "SUPPRESSED"})
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"testsuites": [{"name": suite, "testsuite": entries}]}, out)


class CountsCases(unittest.TestCase):
    def test_mixed_report(self):
        with tempfile.TemporaryDirectory() as build:
            os.mkdir(os.path.join(build, "tests"))
            report = lambda name: os.path.join(build, name + ".json")
            gtest_report(report("Good"), "Good", [("A", False, False), ("B", False, True)])
            gtest_report(report("Broken"), "Broken", [("A", False, False), ("B", True, False)])
            gtest_report(report("Exit"), "Exit", [("A", False, False)])
            gtest_report(report("Short"), "Short", [("A", False, False)])
            # Crashed has no report: it counts as failed with all its cases.
            suites = [("Good.*", 2, "Good"), ("Broken.*", 2, "Broken"), ("Crashed.*", 5, "Crashed"),
                      ("Exit.*", 1, "Exit"), ("Short.*", 3, "Short")]
            with open(os.path.join(build, "tests", "p.suites"), "w", encoding="utf-8") as out:
                out.writelines(f"{n}\t{c}\t{report(r)}\n" for n, c, r in suites)
            junit = os.path.join(build, "junit.xml")
            with open(junit, "w", encoding="utf-8") as out:
                out.write("<testsuite>" + "".join([
                    junit_case("plain_ok", "run"),
                    junit_case("plain_bad", "fail", '<failure message=""/>'),
                    junit_case("plain_skip", "notrun", '<skipped message="SKIP_RETURN_CODE=77"/>'),
                    junit_case("plain_missing", "notrun", '<skipped message="Unable to find executable"/>'),
                    junit_case("plain_off", "disabled"),
                    junit_case("Good.*", "run"),
                    junit_case("Broken.*", "fail", '<failure message=""/>'),
                    junit_case("Crashed.*", "fail", '<failure message=""/>'),
                    junit_case("Exit.*", "fail", '<failure message=""/>'),
                    junit_case("Short.*", "run"),
                ]) + "</testsuite>")
            run = subprocess.run([sys.executable, SCRIPT, build, junit], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(sorted(lines[:-1]), sorted([
            "failed: plain_bad",
            "failed: plain_missing",
            "failed: Broken.B",
            "failed: Crashed.* (5 cases, no report: crashed, timed out or not run)",
            "failed: Exit.* (the program failed after its cases)",
            "failed: Short.* (ran 1 of 3 cases)",
        ]))
        # passed: plain_ok, Good.A, Broken.A, Exit.A, Short.A; skipped: plain_skip, Good.B;
        # failed: plain_bad, plain_missing, Broken.B, Crashed's 5, Exit's exit, Short's missing 2
        self.assertEqual(lines[-1], "cases: 5 passed, 11 failed, 2 skipped out of 18")


if __name__ == "__main__":
    unittest.main()
