"""libTaviCondition.so driven by a ctypes host: imports, checks, firing,
instances, queries and the foreign event states through the fifteen exports.

The host's resolvers hand out ctypes integer cells, as the server hands out
the addresses of its live states.
"""
import ctypes
import os
import subprocess
import sys
import unittest
from ctypes import CFUNCTYPE, POINTER, Structure, c_bool, c_char_p, c_int32, c_size_t, c_uint32, c_void_p

BIN_DIR = os.environ.get("HALCYRA_BIN_DIR", "build/bin")
LIBRARY = os.path.join(BIN_DIR, "libTaviCondition.so")

TEXT = CFUNCTYPE(None, c_size_t, c_void_p, c_int32)
EXECUTE = CFUNCTYPE(None, c_size_t, c_uint32, c_void_p, c_uint32)
RESOLVE = CFUNCTYPE(c_bool, c_size_t, c_char_p, POINTER(c_int32), POINTER(c_void_p))
SERVER = CFUNCTYPE(c_bool, c_size_t, c_char_p)
ROW = CFUNCTYPE(None, c_size_t, c_int32, POINTER(c_char_p))
ENUMERATE = CFUNCTYPE(None, c_size_t, c_char_p, c_int32, POINTER(c_char_p))


class Callbacks(Structure):
    _fields_ = [("user", c_size_t), ("executeAction", EXECUTE), ("resolveInputContact", RESOLVE),
                ("resolveOutputContact", RESOLVE), ("resolveEvent", RESOLVE), ("resolveAlarm", RESOLVE),
                ("resolveMrvServer", SERVER), ("resolvePlavikServer", SERVER), ("reserved", c_size_t)]


class EventState(Structure):
    _fields_ = [("server", c_char_p), ("event", c_void_p), ("state", c_int32)]


class Replacement(Structure):
    _fields_ = [("name", c_char_p), ("value", c_char_p)]


EXPORTS = [
    "TaviConditionInitialize", "TaviConditionDeinitialize", "TaviConditionImport",
    "TaviConditionImportWithCallbacks", "TaviConditionExport", "TaviConditionSetCallbacks",
    "TaviConditionEnumerate", "TaviConditionCheck", "TaviConditionDeleteInstances", "TaviConditionAddInstance",
    "TaviConditionQueryTemplate", "TaviConditionDisableTemplate", "TaviConditionDisableInstance",
    "TaviConditionSetMrvEventState", "TaviConditionSetPlavikEventState",
]


def condition(name, start, on_start="", on_stop="", stop=None, instances=""):
    stop_part = "<stop-by>%s</stop-by>" % stop if stop is not None else ""
    return ('<condition name="%s"><start-by>%s</start-by>%s<on-start>%s</on-start><on-stop>%s</on-stop>'
            "<instance-list>%s</instance-list></condition>" % (name, start, stop_part, on_start, on_stop, instances))


def document(*conditions):
    return "<condition-list>%s</condition-list>" % "".join(conditions)


class Host:
    """The library's host: its contacts and the actions it was handed."""

    def __init__(self, lib):
        self.lib = lib
        self.contacts = {}
        self.mrv_servers = set()
        self.fired = []
        self.reports = []
        self.callbacks = Callbacks(0, EXECUTE(self._execute), RESOLVE(self._contact), RESOLVE(), RESOLVE(),
                                   RESOLVE(), SERVER(self._mrv), SERVER(), 0)
        self.report_callback = TEXT(self._report)

    def _execute(self, user, delay, buffer, length):
        self.fired.append((delay, ctypes.string_at(buffer, length)))

    def _contact(self, user, name, identifier, state):
        cell = self.contacts.get(name.decode())
        if cell is None:
            return False
        identifier[0] = 1
        state[0] = ctypes.addressof(cell)
        return True

    def _mrv(self, user, name):
        return name.decode() in self.mrv_servers

    def _report(self, user, text, length):
        self.reports.append(ctypes.string_at(text, length).decode())

    def contact(self, name, value=0):
        self.contacts[name] = c_int32(value)
        return self.contacts[name]

    def install(self):
        self.assertTrue(self.lib.TaviConditionSetCallbacks(ctypes.byref(self.callbacks)))

    def assertTrue(self, value):
        if not value:
            raise AssertionError("export returned false")

    def import_document(self, text):
        self.reports.clear()
        self.assertTrue(self.lib.TaviConditionImport(text.encode(), self.report_callback, 7))
        assert len(self.reports) == 1, self.reports
        return self.reports[0]

    def check(self):
        self.fired.clear()
        self.assertTrue(self.lib.TaviConditionCheck())
        return list(self.fired)


def action_bytes(type_id, *params):
    body = b"".join(p.to_bytes(4, "little", signed=True) if isinstance(p, int) else
                    len(p).to_bytes(4, "little") + p for p in params)
    return (1).to_bytes(4, "little") + bytes(16) + type_id.to_bytes(4, "little") + body


class ConditionLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = ctypes.CDLL(LIBRARY)
        for name in EXPORTS:
            getattr(cls.lib, name).restype = c_bool
        cls.lib.TaviConditionSetCallbacks.argtypes = [c_void_p]
        cls.lib.TaviConditionImport.argtypes = [c_char_p, TEXT, c_size_t]
        cls.lib.TaviConditionImportWithCallbacks.argtypes = [c_char_p, TEXT, c_size_t, c_void_p]
        cls.lib.TaviConditionExport.argtypes = [TEXT, c_size_t]
        cls.lib.TaviConditionQueryTemplate.argtypes = [c_size_t, c_char_p, ROW]
        cls.lib.TaviConditionEnumerate.argtypes = [c_size_t, ENUMERATE]
        cls.lib.TaviConditionAddInstance.argtypes = [c_char_p, c_char_p, c_uint32, c_void_p]
        cls.lib.TaviConditionSetMrvEventState.argtypes = [c_uint32, c_void_p]
        cls.lib.TaviConditionSetPlavikEventState.argtypes = [c_uint32, c_void_p]
        cls.lib.TaviConditionDisableTemplate.argtypes = [c_char_p]
        cls.lib.TaviConditionDisableInstance.argtypes = [c_char_p]
        cls.lib.TaviConditionDeleteInstances.argtypes = [c_char_p]

    def setUp(self):
        self.host = Host(self.lib)
        self.host.install()

    def tearDown(self):
        self.lib.TaviConditionSetCallbacks(ctypes.byref(Callbacks()))
        self.lib.TaviConditionImport(b"", self.host.report_callback, 0)

    def door(self, **extra):
        return document(condition("Door", '<input-contact-open id="Door1"/>',
                                  '<action delay="2500">OpenContact(5)</action>', "<action>CloseContact(5)</action>",
                                  **extra))

    def test_only_the_fifteen_exports(self):
        done = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], capture_output=True, text=True, check=True)
        names = sorted(line.split()[-1] for line in done.stdout.splitlines() if " T " in line)
        self.assertEqual(names, sorted(EXPORTS))

    def test_door_fires_on_start_and_on_stop(self):
        cell = self.host.contact("Door1")
        self.assertEqual(self.host.import_document(self.door()), "")
        self.assertEqual(self.host.check(), [])
        cell.value = 1
        self.assertEqual(self.host.check(), [(2500, bytes.fromhex("01000000") + bytes(16) +
                                              bytes.fromhex("D3000000 05000000"))])
        self.assertEqual(self.host.check(), [])
        cell.value = -1
        self.assertEqual(self.host.check(), [(0, action_bytes(0xD2, 5))])
        # Re-importing while active carries the flag over: nothing fires.
        cell.value = 1
        self.host.check()
        self.assertEqual(self.host.import_document(self.door()), "")
        self.assertEqual(self.host.check(), [])
        # A zeroed record: no check reaches the host any more.
        cell.value = -1
        self.lib.TaviConditionSetCallbacks(ctypes.byref(Callbacks()))
        self.assertEqual(self.host.check(), [])

    def test_import_reports(self):
        self.host.contact("Door1")
        text = document(condition("Door", '<input-contact-open id="Door9"/>'),
                        condition("Other", "<true/>", instances='<instance name="DOOR"/>'))
        self.assertEqual(self.host.import_document(text),
                         "Warning: input contact 'Door9' does not exist!\r\nWarning: name 'DOOR' is not unique!\r\n")

    def test_start_and_stop_both_true_alternate(self):
        self.host.import_document(document(condition("Flip", "<true/>", "<action>OpenContact(1)</action>",
                                                     "<action>CloseContact(1)</action>", stop="<true/>")))
        kinds = [self.host.check()[0][1][20] for _ in range(4)]
        self.assertEqual(kinds, [0xD3, 0xD2, 0xD3, 0xD2])

    def test_query_template(self):
        instances = ('<instance name="A"><replace id="Cam" value="1"/></instance>'
                     '<instance name="B"><replace id="Cam" value="2"/><replace id="Extra" value="x"/></instance>')
        self.host.import_document(document(condition("T", '<input-contact-open id="$Cam"/>',
                                                     "<action>CrossSwitch($Mon,1,0)</action>", instances=instances)))
        rows = []
        callback = ROW(lambda user, count, texts: rows.append([texts[i].decode() for i in range(count)]))
        self.assertTrue(self.lib.TaviConditionQueryTemplate(3, b"t", callback))
        self.assertEqual(rows, [["InstanceName", "Cam", "Extra", "Mon"], ["A", "1", "", ""], ["B", "2", "x", ""]])

    def test_unknown_template_logs_and_fails(self):
        script = (
            "import ctypes, sys\n"
            "lib = ctypes.CDLL(sys.argv[1])\n"
            "lib.TaviConditionQueryTemplate.restype = ctypes.c_bool\n"
            "row = ctypes.CFUNCTYPE(None, ctypes.c_size_t, ctypes.c_int32, ctypes.c_void_p)(lambda *a: sys.exit(3))\n"
            "sys.exit(0 if lib.TaviConditionQueryTemplate(ctypes.c_size_t(0), b'nothing', row) is False else 2)\n")
        done = subprocess.run([sys.executable, "-c", script, LIBRARY], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"TaviCondition: TaviConditionQueryTemplate Invalid template name", done.stderr)

    def test_replacement_values_in_action_texts(self):
        instances = ('<instance name="Q"><replace id="label" value="Door &quot;A&quot;"/><replace id="c" value="3"/>'
                     '</instance><instance name="Bad"><replace id="label" value="x"/>'
                     '<replace id="c" value="1),OpenContact(9"/></instance>')
        report = self.host.import_document(document(condition(
            "T", "<true/>", '<action>StartEvent(3,"$label")</action><action>OpenContact($c)</action>',
            instances=instances)))
        self.assertEqual(report, "Warning: cannot parse action 'OpenContact(1),OpenContact(9)'\r\n")
        fired = self.host.check()
        self.assertEqual(fired[0][1], action_bytes(50, 3, b'Door "A"'))
        self.assertEqual(len(fired[0][1]), 40)
        self.assertTrue(fired[0][1].endswith(bytes.fromhex("44 6F 6F 72 20 22 41 22")))
        self.assertEqual([f[1] for f in fired[1:]], [action_bytes(0xD3, 3), action_bytes(50, 3, b"x")])

    def test_action_too_large_for_its_area_is_reported(self):
        big = '"%s"' % ("y" * 510)
        text = "RedConnectionMasterChanged(%s)" % ",".join([big] * 4)
        report = self.host.import_document(document(condition("Big", "<true/>", "<action>%s</action>" % text)))
        self.assertEqual(report, "Warning: cannot parse action '%s'\r\n" % text)
        self.assertEqual(self.host.check(), [])

    def test_foreign_event_state(self):
        self.host.mrv_servers.add("s1")
        self.host.import_document(document(condition("M", '<mrv-event-active mrv="s1" id="e"/>',
                                                     "<action>OpenContact(2)</action>")))
        self.assertEqual(self.host.check(), [])
        server = ctypes.create_string_buffer(b"S1")
        event = ctypes.create_string_buffer("E".encode("utf-16-le") + b"\0\0")
        update = EventState(ctypes.cast(server, c_char_p), ctypes.addressof(event), 0)
        self.assertTrue(self.lib.TaviConditionSetPlavikEventState(1, ctypes.byref(update)))
        self.assertEqual(self.host.check(), [])
        self.assertTrue(self.lib.TaviConditionSetMrvEventState(1, ctypes.byref(update)))
        self.assertEqual(self.host.check(), [(0, action_bytes(0xD3, 2))])

    def test_export_returns_the_imported_bytes_and_editing(self):
        text = ("<?xml version='1.0' encoding='utf-8' ?>\r\n<condition-list>\r\n  <condition name=\"Door\">\r\n"
                "    <start-by>\r\n      <input-contact-open id=\"Door1\"/>\r\n    </start-by>\r\n"
                "    <on-start>\r\n      <action delay=\"2500\">OpenContact(5)</action>\r\n    </on-start>\r\n"
                "    <on-stop/>\r\n    <instance-list/>\r\n  </condition>\r\n</condition-list>")
        self.host.contact("Door1")
        self.host.import_document(text)
        exported = []
        callback = TEXT(lambda user, data, length: exported.append(ctypes.string_at(data, length).decode()))
        self.assertTrue(self.lib.TaviConditionExport(callback, 0))
        self.assertEqual(exported, [text])
        replacements = (Replacement * 2)(Replacement(b"Cam", b"1"), Replacement(b"cam", b"2"))
        self.assertTrue(self.lib.TaviConditionAddInstance(b"DOOR", b"I1", 2, replacements))
        listed = []
        enumerate_callback = ENUMERATE(lambda user, name, count, names: listed.append(
            (name.decode(), [names[i].decode() for i in range(count)])))
        self.assertTrue(self.lib.TaviConditionEnumerate(0, enumerate_callback))
        self.assertEqual(listed, [("Door", ["I1"])])
        self.lib.TaviConditionExport(callback, 0)
        self.assertIn('<replace id="Cam" value="2"/>', exported[-1])
        self.assertTrue(self.lib.TaviConditionDeleteInstances(b"door"))
        self.assertFalse(self.lib.TaviConditionDeleteInstances(b"nothing"))
        self.lib.TaviConditionExport(callback, 0)
        self.assertEqual(exported[-1], text)

    def test_disabled_templates_and_instances_fire_nothing(self):
        cell = self.host.contact("Door1")
        self.host.import_document(document(
            condition("T", '<input-contact-open id="$c"/>', "<action>OpenContact($n)</action>",
                      instances='<instance name="I1"><replace id="c" value="Door1"/><replace id="n" value="1"/>'
                                '</instance><instance name="I2"><replace id="c" value="Door1"/>'
                                '<replace id="n" value="2"/></instance>')))
        self.assertTrue(self.lib.TaviConditionDisableInstance(b"i1"))
        self.assertTrue(self.lib.TaviConditionDisableTemplate(b"nothing"))
        cell.value = 1
        self.assertEqual(self.host.check(), [(0, action_bytes(0xD3, 2))])
        cell.value = 0
        self.assertTrue(self.lib.TaviConditionDisableTemplate(b"T"))
        self.assertEqual(self.host.check(), [])

    def test_initialize_and_deinitialize_keep_state(self):
        self.host.contact("Door1", 1)
        self.host.import_document(self.door())
        self.assertTrue(self.lib.TaviConditionDeinitialize())
        self.assertTrue(self.lib.TaviConditionInitialize())
        self.assertEqual(len(self.host.check()), 1)


if __name__ == "__main__":
    unittest.main()
