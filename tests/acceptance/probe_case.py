"""A test case that runs zantor-probe with a private registry folder and
writes registry values with halcyra-reg."""
import os
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("HALCYRA_BIN_DIR", "build/bin")
PROBE = os.path.join(BIN, "zantor-probe")
REG = os.path.join(BIN, "halcyra-reg")


class ProbeCase(unittest.TestCase):
    folder_prefix = "halcyra-probe-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ)
        self.env.pop("HALCYRA_ZANTOR_DELIVERABLE", None)
        self.env["HALCYRA_REGISTRY"] = os.path.join(self.folder, "registry")
        # The RTSP logs see half of their disk free: how full the machine's
        # disk is never decides whether they write.
        self.env["HALCYRA_PROBE_DISK_FREE"] = "50"

    def run_probe(self, *args, **options):
        """(stdout, stderr) of a run that must succeed; options go to subprocess.run."""
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=self.env, timeout=60, **options)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode(), done.stderr.decode()

    def reg(self, *args):
        subprocess.run([REG, *map(str, args)], check=True, env=self.env, timeout=60)
