#!/usr/bin/python3
# test_junit.py: mastertest-cli run --junit, read back with Python's own XML
# parser: one test case per expectation named by its line and text, a
# missed one with its expected and actual values, a failed line as an
# error, the lines after a stop skipped, every text escaped, and the file
# written whole or not at all.
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

TOOL = sys.argv.pop(1)


def run(folder, script, report="report.xml", *extra):
    path = os.path.join(folder, "script.txt")
    with open(path, "wb") as file:
        file.write(script)
    env = dict(os.environ, MASTERTEST_BENCH="")
    result = subprocess.run([TOOL, "run", path, "--junit", os.path.join(folder, report), *extra],
                            capture_output=True, env=env, timeout=60)
    return result


def cases(folder, report="report.xml"):
    root = ET.parse(os.path.join(folder, report)).getroot()
    assert root.tag == "testsuites"
    suite, = root.findall("testsuite")
    return suite, suite.findall("testcase")


class JunitReport(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def test_every_expectation_is_a_case_and_a_missed_one_says_what_was_expected_and_read(self):
        result = run(self.folder, b"reset\n"
                                  b"expect status 00\n"
                                  b"i2c a0 00 12 --send   # a write the EEPROM takes\n"
                                  b"expect read 1C0000A0 1C000000 1C000013\n"
                                  b"expect status 401\n")
        self.assertEqual(result.returncode, 1, result.stderr)
        suite, tests = cases(self.folder)
        self.assertEqual([t.get("name") for t in tests],
                         ["line 2: expect status 00",
                          "line 4: expect read 1C0000A0 1C000000 1C000013",
                          "line 5: expect status 401"])
        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("errors"), suite.get("skipped")),
                         ("3", "1", "0", "1"))
        self.assertEqual(list(tests[0]), [])
        failure, = tests[1].findall("failure")
        self.assertIn("expected: 1C0000A0 1C000000 1C000013", failure.text)
        self.assertIn("actual: 1C0000A0 1C000000 1C000012", failure.text)
        self.assertIn("word 2 is 1C000012, expected 1C000013", failure.get("message"))
        skipped, = tests[2].findall("skipped")
        self.assertIn("stopped at line 4", skipped.get("message"))
        for test in tests:
            float(test.get("time"))

    def test_a_run_that_holds_has_no_failure(self):
        result = run(self.folder, b"expect status 00\nexpect read empty\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        suite, tests = cases(self.folder)
        self.assertEqual(suite.get("failures"), "0")
        self.assertEqual([list(t) for t in tests], [[], []])

    def test_a_line_that_is_no_command_is_an_error_with_its_text_escaped(self):
        result = run(self.folder, b"expect status 00\ni2c \xff\x01<&\"'>\n")
        self.assertEqual(result.returncode, 2, result.stderr)
        suite, tests = cases(self.folder)
        self.assertEqual(suite.get("errors"), "1")
        error, = tests[-1].findall("error")
        self.assertEqual(tests[-1].get("name"), "line 2")
        self.assertIn("i2c: \"\ufffd\ufffd<&\"'>\" is not a hexadecimal byte", error.get("message"))

    def test_a_command_that_fails_is_an_error(self):
        result = run(self.folder, b"expect status 00\nstatus -m 3 -s 00:0b\nexpect status 00\n")
        self.assertEqual(result.returncode, 3, result.stderr)
        _, tests = cases(self.folder)
        self.assertEqual(len(tests), 3)
        error, = tests[1].findall("error")
        self.assertIn("no card there", error.get("message"))
        self.assertEqual(len(tests[2].findall("skipped")), 1)

    def test_a_report_that_cannot_be_written_fails_the_run_and_leaves_nothing(self):
        result = run(self.folder, b"expect status 00\n", report="no-such-folder/report.xml")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"run --junit", result.stderr)
        self.assertEqual(os.listdir(self.folder), ["script.txt"])
        # An earlier report is replaced whole.
        with open(os.path.join(self.folder, "report.xml"), "w") as file:
            file.write("old")
        run(self.folder, b"expect status 00\n")
        self.assertEqual(len(cases(self.folder)[1]), 1)
        self.assertEqual(sorted(os.listdir(self.folder)), ["report.xml", "script.txt"])


if __name__ == "__main__":
    unittest.main()
