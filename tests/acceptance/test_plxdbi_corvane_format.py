#!/usr/bin/env python3
"""Recorder card formatting through plxdbi-probe corvane-format: image files
formatted by the probe, checked with Debian's fsck.fat (dosfstools) and
mdir/mcopy (mtools), and their card files read here from the card file format.

plxdbi-probe corvane-format VOLUME CARDSIZE [--image F] [--task H] [--options H]
[--ids H]: "result CODE" (exit code 3 when not 0).
"""

import os
import re
import shutil
import stat
import struct
import subprocess
import tempfile
import time
import unittest

from corvane_card_peer import boot_stream, crc16, is_valid, read_page

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")
FSCK = shutil.which("fsck.fat") or "/usr/sbin/fsck.fat"
MIB = 1 << 20
ID = bytes(range(0x30, 0x40))


def boot_values(path):
    with open(path, "rb") as f:
        boot = f.read(512)
    per_cluster = boot[13]
    reserved, = struct.unpack_from("<H", boot, 14)
    total, fat = struct.unpack_from("<II", boot, 32)
    return per_cluster, reserved, total, fat


def root_entries(path):
    per_cluster, reserved, _, fat = boot_values(path)
    with open(path, "rb") as f:
        f.seek((reserved + 2 * fat) * 512)
        root = f.read(per_cluster * 512)
    entries = []
    for at in range(0, len(root), 32):
        entry = root[at:at + 32]
        if entry[0] == 0:
            break
        high, = struct.unpack_from("<H", entry, 20)
        low, size = struct.unpack_from("<HI", entry, 26)
        entries.append((entry[:8].decode().rstrip() + "." + entry[8:11].decode().rstrip(), high << 16 | low, size,
                        entry[11]))
    return entries


def cluster_offset(path, cluster):
    per_cluster, reserved, _, fat = boot_values(path)
    return ((cluster - 2) * per_cluster + 2 * fat + reserved) * 512


@unittest.skipUnless(os.path.exists(FSCK) and shutil.which("mdir") and shutil.which("mcopy"),
                     "fsck.fat (dosfstools) and mdir/mcopy (mtools) are needed")
class CorvaneFormatTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=os.environ.get("HALCYRA_TEST_DIR"))
        self.env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        self.env.pop("HALCYRA_VOLUME_DIR", None)
        self.env.pop("HALCYRA_CARD_DIR", None)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def probe(self, *args, code=0, env=None):
        done = subprocess.run([PROBE, *map(str, args)], capture_output=True, env=env or self.env, timeout=300)
        self.assertEqual(done.returncode, code, done.stdout + done.stderr)
        return done.stdout.decode()

    def image(self, size, name="card.img"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.truncate(size)
        return path

    def format(self, volume, card_size, *options, code=0, env=None):
        out = self.probe("corvane-format", volume, card_size, *options, code=code, env=env)
        return int(re.search(r"result (\d+)", out).group(1))

    def fsck(self, path):
        done = subprocess.run([FSCK, "-n", path], capture_output=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_card_of_twenty_mib_on_sixty_four(self):
        path = self.image(64 * MIB)
        image = boot_stream(ID, 9000)
        with open(os.path.join(self.dir, "fw"), "wb") as f:
            f.write(image)
        task = bytes(range(104))
        options = bytes.fromhex("01000000" "02030405" "06000000") + bytes(20)
        ids = "Card one".encode("utf-16-le").ljust(448, b"\0")
        self.assertEqual(self.format(path, 20 * MIB, "--image", os.path.join(self.dir, "fw"), "--task", task.hex(),
                                     "--options", options.hex(), "--ids", ids.hex()), 0)
        self.assertEqual(boot_values(path), (1, 34, 131072, 1008))
        self.assertEqual(root_entries(path), [("PIXOVANE.ZBK", 3, 16 * MIB, 0x20)])
        self.assertEqual(cluster_offset(path, 3), 1050112)
        with open(path, "rb") as f:
            boot = f.read(512)
            self.assertEqual(boot[:11], b"\xEB\x58\x90MSDOS5.0")
            self.assertEqual(boot[0x47:0x5A], b"NO NAME    FAT32   ")
            self.assertEqual(boot[510:], b"\x55\xAA")
            f.seek(6 * 512)
            self.assertEqual(f.read(512), boot)
            f.seek(34 * 512)
            self.assertEqual(struct.unpack_from("<4I", f.read(16)), (0x0FFFFFF8, 0xFFFFFFFF, 0x0FFFFFFF, 4))
        self.fsck(path)
        done = subprocess.run(["mdir", "-i", path, "::"], capture_output=True, timeout=60, env=self.env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout.decode(), r"PIXOVANE\s+ZBK\s+16\s*777\s*216")

        copy = os.path.join(self.dir, "PIXOVANE.ZBK")
        done = subprocess.run(["mcopy", "-i", path, "::PIXOVANE.ZBK", copy], capture_output=True, timeout=60,
                              env=self.env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.path.getsize(copy), 16 * MIB)
        head = read_page(copy, "header")
        card, file = head[0x30:0x40], head[0x20:0x30]
        self.assertNotEqual(card, bytes(16))
        self.assertTrue(is_valid(head, "header", card, file))
        self.assertEqual(struct.unpack_from("<4H", head, 0x40), (512, 0x4000, 1, 48))
        fw = read_page(copy, "firmware")
        self.assertTrue(is_valid(fw, "firmware", card, file))
        self.assertEqual(struct.unpack_from("<IIH", fw, 0x40), (len(image), 0x400, crc16(image)))
        self.assertEqual(fw[0x50:0x60], ID)
        with open(copy, "rb") as f:
            f.seek(0x80000)
            self.assertEqual(f.read(12288), image + bytes(12288 - len(image)))
        page = read_page(copy, "task")
        self.assertTrue(is_valid(page, "task", card, file))
        self.assertEqual(page[0x48:0xB0], task)
        self.assertEqual(page[0x40:0x48], bytes.fromhex("06000000" "02030405"))
        self.assertEqual(page[0x1E8:0x1EC], bytes.fromhex("01000000"))
        page = read_page(copy, "ids")
        self.assertTrue(is_valid(page, "ids", card, file))
        self.assertEqual(page[0x40:], ids)

        out = self.probe("corvane", copy, 1, "read-id", "read-task:0", "read-ids", "read-task:1")
        self.assertIn("firmware-id " + ID.hex() + "\n", out)
        self.assertIn("task " + task.hex() + "\noptions " + options.hex() + "\n", out)
        self.assertIn("ids true " + ids.hex() + "\n", out)
        self.assertIn("task " + "00" * 104 + "\n", out)

    def test_card_sizes(self):
        path = self.image(64 * MIB)
        for card_size, entries in ((0, []), (4 * MIB, []), (-1, [("PIXOVANE.ZBK", 3, 58720256, 0x20)]),
                                   (64 * MIB, [("PIXOVANE.ZBK", 3, 58720256, 0x20)])):
            with self.subTest(card_size=card_size):
                self.assertEqual(self.format(path, card_size), 0)
                self.assertEqual(root_entries(path), entries)
                self.fsck(path)
        # Without an image the first file still gets its firmware header, with size 0.
        copy = os.path.join(self.dir, "copy")
        subprocess.run(["mcopy", "-i", path, "::PIXOVANE.ZBK", copy], check=True, timeout=60, env=self.env)
        head = read_page(copy, "header")
        fw = read_page(copy, "firmware")
        self.assertTrue(is_valid(fw, "firmware", head[0x30:0x40], head[0x20:0x30]))
        self.assertEqual(fw[0x40:], bytes(448))
        self.assertEqual(read_page(copy, "task"), bytes(512))
        self.assertEqual(read_page(copy, "ids"), bytes(512))

    def test_two_files_on_nine_gib(self):
        path = self.image(9 << 30)
        self.assertEqual(self.format(path, 0x1FF000000), 0)
        entries = root_entries(path)
        self.assertEqual([(name, size) for name, _, size, _ in entries],
                         [("PIXOVANE.ZBK", 0xFF800000), ("PIXOVANE.ZB0", 0xFF800000)])
        per_cluster = boot_values(path)[0]
        self.assertEqual(entries[1][1], 3 + 0xFF800000 // (per_cluster * 512))
        first, second = (cluster_offset(path, cluster) for _, cluster, _, _ in entries)
        head1 = read_page(path, "header", first)
        head2 = read_page(path, "header", second)
        card = head1[0x30:0x40]
        self.assertTrue(is_valid(head2, "header", card, head2[0x20:0x30]))
        self.assertNotEqual(head1[0x20:0x30], head2[0x20:0x30])
        self.assertEqual(struct.unpack_from("<4H", head1, 0x40), (512, 0x4000, 1, 48))
        self.assertEqual(struct.unpack_from("<4H", head2, 0x40), (512, 0x4000, 0, 48))
        self.assertTrue(is_valid(read_page(path, "firmware", first), "firmware", card, head1[0x20:0x30]))
        self.assertEqual(read_page(path, "firmware", second), bytes(512))
        self.fsck(path)

    def test_sizes_pass_fsck(self):
        for size in (64 * MIB, 1 << 30, 4 << 30, 32 << 30):
            with self.subTest(size=size):
                path = self.image(size, "card%d.img" % size)
                self.assertEqual(self.format(path, -1), 0)
                self.assertTrue(root_entries(path))
                self.fsck(path)
                os.remove(path)

    def test_card_files_of_a_thirty_two_gib_card_lie_past_4_gib(self):
        path = self.image(32 << 30)
        self.assertEqual(self.format(path, -1), 0)
        per_cluster, reserved, total, fat = boot_values(path)
        entries = root_entries(path)
        names = ["PIXOVANE.ZBK"] + ["PIXOVANE.ZB%s" % c for c in "0123456789"][:len(entries) - 1]
        self.assertEqual([name for name, _, _, _ in entries], names)
        cluster_bytes = per_cluster * 512
        data_clusters = min((total - reserved - 2 * fat) // per_cluster, fat * 128 - 2)
        # Files of the largest 8 MiB multiple below 4 GiB, then the rest; together
        # they fill the data area behind the root directory to the last 8 MiB.
        sizes = [size for _, _, size, _ in entries]
        self.assertTrue(all(size == 0xFF800000 for size in sizes[:-1]), sizes)
        self.assertEqual(sum(sizes), (data_clusters - 1) * cluster_bytes // (8 * MIB) * 8 * MIB)
        head = read_page(path, "header", cluster_offset(path, 3))
        card = head[0x30:0x40]
        expected_cluster = 3
        with open(path, "rb") as f:
            for number, (name, cluster, size, _) in enumerate(entries):
                with self.subTest(file=name):
                    self.assertEqual(cluster, expected_cluster)
                    count = size // cluster_bytes
                    # A contiguous chain, ended at its last cluster.
                    f.seek(reserved * 512 + (cluster + count - 2) * 4)
                    self.assertEqual(struct.unpack("<II", f.read(8)), (cluster + count - 1, 0x0FFFFFFF))
                    offset = cluster_offset(path, cluster)
                    if number > 0:
                        self.assertGreater(offset, 1 << 32)
                    page = read_page(path, "header", offset)
                    self.assertTrue(is_valid(page, "header", card, page[0x20:0x30]))
                    self.assertEqual(struct.unpack_from("<H", page, 0x44)[0], 1 if number == 0 else 0)
                    expected_cluster += count
        self.fsck(path)

    def test_fat_covers_every_data_cluster(self):
        # At this size the FAT of the formula holds fewer entries than the data area has clusters.
        sectors = 200000
        path = self.image(sectors * 512)
        self.assertEqual(self.format(path, -1), 0)
        # The FAT size of the formula (E = 128 entries a sector).
        data = sectors - 34
        first = (data + 127) // 128
        fat = ((data - 2 * first) + 127) // 128
        self.assertGreater(data - 2 * fat, fat * 128 - 2)
        # The volume ends after the last cluster the FAT holds; the offsets stay.
        clusters = fat * 128 - 2
        self.assertEqual(boot_values(path), (1, 34, 34 + 2 * fat + clusters, fat))
        self.assertEqual(cluster_offset(path, 3), (34 + 2 * fat + 1) * 512)
        self.assertEqual(root_entries(path), [("PIXOVANE.ZBK", 3, (clusters - 1) * 512 // (8 * MIB) * 8 * MIB, 0x20)])
        self.fsck(path)

    def test_volume_errors(self):
        self.assertEqual(self.format("", 0, code=3), 123)
        self.assertEqual(self.format("E:", 0, code=3), 206)
        self.assertEqual(self.format(self.image(32 * MIB), 0, code=3), 87)
        self.assertEqual(self.format(os.path.join(self.dir, "missing.img"), 0, code=3), 2)
        volumes = os.path.join(self.dir, "volumes")
        os.mkdir(volumes)
        self.image(64 * MIB, "volumes/E")
        env = dict(self.env, HALCYRA_VOLUME_DIR=volumes)
        for text in ("E", "e:", "E:\\"):
            with self.subTest(volume=text):
                self.assertEqual(self.format(text, 20 * MIB, env=env), 0)
                self.assertEqual(root_entries(os.path.join(volumes, "E")), [("PIXOVANE.ZBK", 3, 16 * MIB, 0x20)])
        self.assertEqual(self.format("F:", 0, code=3, env=env), 2)
        # HALCYRA_CARD_DIR names the same folder and wins over the older name.
        other = os.path.join(self.dir, "other")
        os.mkdir(other)
        env = dict(self.env, HALCYRA_CARD_DIR=volumes, HALCYRA_VOLUME_DIR=other)
        self.assertEqual(self.format("e:", 20 * MIB, env=env), 0)
        self.assertEqual(root_entries(os.path.join(volumes, "E")), [("PIXOVANE.ZBK", 3, 16 * MIB, 0x20)])
        self.assertEqual(os.listdir(other), [])


def losetup_skip_reason():
    """Why no loop device can be made here, or None."""
    if os.geteuid() != 0:
        return "loop devices need root"
    if not shutil.which("losetup") or not os.path.exists("/dev/loop-control"):
        return "losetup or /dev/loop-control is missing"
    done = subprocess.run(["losetup", "--find"], capture_output=True, timeout=30)
    if done.returncode != 0:
        return "losetup --find fails: " + done.stderr.decode().strip()
    return None


LOOP_SKIP = losetup_skip_reason()


@unittest.skipUnless(os.path.exists(FSCK), "fsck.fat (dosfstools) is needed")
class CardOnLoopDevice(unittest.TestCase):
    """A card image with a DOS partition table, attached to a loop device with
    its partitions; the card is formatted on the partition's block device."""

    START = 2048

    def setUp(self):
        if LOOP_SKIP:
            print("skipped: " + LOOP_SKIP)
            self.skipTest(LOOP_SKIP)
        self.dir = tempfile.mkdtemp(dir=os.environ.get("HALCYRA_TEST_DIR"))
        self.addCleanup(shutil.rmtree, self.dir)
        self.image = os.path.join(self.dir, "disk.img")
        sectors = (256 * MIB) // 512
        mbr = bytearray(512)
        mbr[440:444] = b"HLCY"
        # Partition 1: Linux type, from sector 2048 to the end; partition 2 stays empty.
        mbr[446:462] = struct.pack("<B3sB3sII", 0, b"\0\0\0", 0x83, b"\0\0\0", self.START, sectors - self.START)
        mbr[510:512] = b"\x55\xaa"
        with open(self.image, "wb") as f:
            f.write(mbr)
            f.truncate(sectors * 512)
        done = subprocess.run(["losetup", "--find", "--show", "--partscan", self.image], capture_output=True,
                              timeout=30)
        if done.returncode != 0:
            reason = "losetup cannot attach the image: " + done.stderr.decode().strip()
            print("skipped: " + reason)
            self.skipTest(reason)
        self.disk = done.stdout.decode().strip()
        self.addCleanup(subprocess.run, ["losetup", "--detach", self.disk], timeout=30)
        self.partition = self.partition_node(os.path.basename(self.disk) + "p1")

    def partition_node(self, name):
        """A block device node of the partition in the test's folder (no udev here)."""
        sysfs = "/sys/class/block/%s/dev" % name
        # Where the attach's partition scan adds none (in a container), partx adds them.
        if not self.appears(sysfs, 2) and shutil.which("partx"):
            subprocess.run(["partx", "--add", self.disk], capture_output=True, timeout=30)
        if not self.appears(sysfs, 20):
            self.fail("the kernel shows no partition %s" % name)
        with open(sysfs) as f:
            major, minor = map(int, f.read().split(":"))
        node = os.path.join(self.dir, name)
        os.mknod(node, 0o600 | stat.S_IFBLK, os.makedev(major, minor))
        return node

    @staticmethod
    def appears(path, seconds):
        deadline = time.monotonic() + seconds
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def test_the_partition_gets_the_fat32_type_and_the_volume_its_offset(self):
        done = subprocess.run([PROBE, "corvane-format", self.partition, str(20 * MIB)], capture_output=True,
                              timeout=300, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("result 0", done.stdout.decode())
        # The loop device writes through to the image file.
        with open(self.image, "rb") as f:
            mbr = f.read(512)
            f.seek(self.START * 512)
            boot = f.read(512)
        self.assertEqual(mbr[446 + 4], 0x0B)
        self.assertEqual(mbr[440:444], b"HLCY")
        self.assertEqual(mbr[462:510], bytes(48))
        self.assertEqual(mbr[510:], b"\x55\xaa")
        self.assertEqual(struct.unpack_from("<I", boot, 28)[0], self.START)
        self.assertEqual(boot[510:], b"\x55\xaa")
        done = subprocess.run([FSCK, "-n", self.partition], capture_output=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        entries = root_entries(self.partition)
        self.assertEqual(entries, [("PIXOVANE.ZBK", 3, 16 * MIB, 0x20)])
        # A second format finds the type already set and leaves the table alone.
        done = subprocess.run([PROBE, "corvane-format", self.partition, str(20 * MIB)], capture_output=True,
                              timeout=300)
        self.assertIn("result 0", done.stdout.decode())
        with open(self.image, "rb") as f:
            self.assertEqual(f.read(512), mbr)


if __name__ == "__main__":
    unittest.main()
