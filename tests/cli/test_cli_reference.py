#!/usr/bin/env python3
"""docs/cli.md is what cli_reference prints from the option table, byte for byte.

    test_cli_reference.py CLI_REFERENCE DOCS_CLI_MD

On a difference the failure is a unified diff of docs/cli.md against the table's text; from
the repository root `build/linux/cli/cli_reference > docs/cli.md` brings the file up to date.
"""
import difflib
import subprocess
import sys


def main():
    generator, doc = sys.argv[1], sys.argv[2]
    made = subprocess.run([generator], stdout=subprocess.PIPE, check=True, timeout=60).stdout
    with open(doc, "rb") as f:
        committed = f.read()
    if made == committed:
        return 0
    diff = difflib.unified_diff(committed.decode("utf-8", "replace").splitlines(True),
                                made.decode("utf-8", "replace").splitlines(True),
                                doc, "cli_reference")
    sys.stdout.writelines(diff)
    print("\n%s differs from the option table: run %s > %s" % (doc, generator, doc))
    return 1


if __name__ == "__main__":
    sys.exit(main())
