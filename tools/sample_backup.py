#!/usr/bin/env python3
"""Writes a small backup file to copy with the backup writer: six samples of
channels 5, 6 and 7 with their picture data, in the file format's platform
layout, unencrypted, built by the format's independent peer (the source file
of the backup writer's acceptance test).

    python3 tools/sample_backup.py OUT
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
from test_plxdbi_backup_writer import source_file  # noqa: E402

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(source_file())
    print("source backup written: %s" % sys.argv[1])
