"""Runs a script's unittest cases and tells ctest when the machine could run none of them: every case
skipped (a device the user cannot open, a tool that needs root) ends with status 77, which the
e2e tests declare as their skip code, so that ctest counts the test as skipped instead of passed."""
import sys
import unittest

SKIPPED = 77


def main():
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A case skipped inside a subTest is recorded under the subtest; count the case it belongs to.
    skipped = {id(getattr(test, "test_case", test)) for test, _ in result.skipped}
    if result.testsRun and len(skipped) == result.testsRun:
        sys.exit(SKIPPED)
    sys.exit(0)
