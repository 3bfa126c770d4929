#!/usr/bin/env python3
"""The PLC commands and notification records through plxdbi-probe plc against
plx_fake_server: every request is checked byte for byte, the answers and
records are built here from their wire forms.

A command is a request of group 6 on the main connection (channel 0): u8 0x66
| u32 6 << 24 | command | u16 CRC-16 of the 4 id bytes | payload. Its answer
is an i32 result (0 success, else a PLC error of class 1008 with that code)
and the command's data. Command 14 is a one-way packet with no answer.

Records (little-endian; an optional value is a present byte 0/1 and the value):
  event 194 | i32 state | info | bool has-values | [values] | optional i64 foreign key
  info 48 | i64 id | i64 type | optional text16 name | i64 start | 3 x optional i64
  values 130 | 3 x i64 | i32 kind | 4 x opt i32 | 8 x opt 8 bytes | 8 x opt text16 | i32 n | n bytes
  blocking filter 32 | text16 | 16 bytes | u8;  tour/cycle 36 | text16 | i32 | u8 | 3 x i32
  timer 28 | text16 | i32 | u8;  event answer 24 | i64 | i64

The probe's lines (TAB-separated) are described in platform/dbi/probe/plc_command_steps.cpp.
"""

import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import text8, text16  # noqa: E402
from test_plxdbi_plc_client import REG, WAIT, PLCCase  # noqa: E402

UNDERRUN = "read failed - not enough bytes in buffer"
EVENT_VALUES_SIZE, EVENT_INFO_SIZE, EVENT_DATA_SIZE = 272, 72, 360


def i32(*values):
    return struct.pack("<%di" % len(values), *values)


def i64(*values):
    return struct.pack("<%dq" % len(values), *values)


def fields(line):
    """The NAME=VALUE fields of a record line."""
    return dict(item.split("=", 1) for item in line[2:])


class Commands(PLCCase):
    folder_prefix = "halcyra-plc-commands-"

    def requests(self):
        """(channel, whole payload) of each group 6 request so far."""
        return [(r.packet.channel, r.packet.payload) for r in self.plc.requests]

    def wait_requests(self, count):
        self.server.wait_for(lambda: len(self.plc.requests) >= count)
        return self.requests()

    def test_subscriptions_need_a_callback_and_raise_the_result(self):
        run = self.probe("subscribe-actions-all", "push", "input", "subscribe-actions-all", "input",
                         "subscribe-actions-all", "input", "subscribe-actions-all")
        self.assertEqual(run.until("error", "subscribe-actions-all")[2:], ["1008", "6", "Callback not installed"])
        run.until("push")
        self.assertEqual(self.plc.requests, [])
        run.send_line()
        run.until("ok", "subscribe-actions-all")
        self.assertEqual(self.requests(), [(0, bytes.fromhex("66 02 00 00 06 64 66"))])
        self.plc.answer(2, result=4)
        run.send_line()
        self.assertEqual(run.until("error", "subscribe-actions-all")[2:], ["1008", "4", "Unknown action"])
        self.plc.answer(2, result=99)
        run.send_line()
        self.assertEqual(run.until("error", "subscribe-actions-all")[2:],
                         ["1008", "99", "Unknown exception from server"])
        run.finish()
        self.assertEqual([r.command for r in self.plc.requests], [2, 2, 2, 8])  # 8: the close at exit

    def test_send_action_without_answer_by_default(self):
        self.plc.silent(13)
        run = self.probe("send-action:0102", "input")
        run.until("ok", "send-action")
        oneway = self.server.wait_for(lambda: self.plc.oneway())
        self.assertEqual(oneway[0].packet.payload, bytes.fromhex("66 0E 00 00 06 09 23 02 00 00 00 01 02"))
        self.assertEqual(oneway[0].packet.channel, 0)
        run.send_line()
        run.finish()
        self.assertEqual(self.plc.requests, [])

    def test_enumerated_events_and_their_records(self):
        values = fake.plc_event_values(head=(11, 12, 13), kind=3, int32s=(None, 5, None, -1),
                                       eights=(1 << 40, None, None, None, 2.5, None, None, 77),
                                       texts=("Tür", None, None, None, "ab", None, "", "host"), data=b"\x01\x02\x03")
        full = fake.plc_event(4, fake.plc_event_info(1000, 7, "Alarm", 130000, prehist=5, stop_hint=9), values,
                              foreign_key=42)
        bare = fake.plc_event(1, fake.plc_event_info(1001, 8, start=1), None, foreign_key=None)
        ends = fake.plc_event(2, fake.plc_event_info(1002, 9, "x", 2), fake.plc_event_values())
        self.plc.answer(20, payload=fake.plc_records())
        self.plc.answer(23, payload=fake.plc_records(full, bare, ends))
        run = self.probe("push", "enum-events:0", "enum-events:1", "type:#0", "type:#2",
                         "get-event:#0:%d:%d" % (EVENT_INFO_SIZE, EVENT_VALUES_SIZE),
                         "get-event:#1:72:272", "get-event:#2:72:272", "get-event:#0:71:272",
                         "get-event:#0:72:152", "get-event:#0:72:272:216", "get-tour:#0",
                         "destroy:#0", "destroy:#1", "destroy:#2", "destroy:#0", "get-event:#0:72:272")
        self.assertEqual(run.until("handles"), ["handles", "null"])
        handles = run.until("handles")
        self.assertEqual(handles[1], "3")
        self.assertEqual([r.packet.payload[:7] for r in self.plc.requests[:2]],
                         [fake.frame(6, 20), fake.frame(6, 23)])
        self.assertEqual(bytes.fromhex("66 14 00 00 06 B1 CF"), fake.frame(6, 20))
        self.assertEqual(run.until("type")[1:], [handles[2], "2"])
        self.assertEqual(run.until("type")[1:], [handles[4], "2"])

        record = fields(run.until("record", "event"))
        self.assertEqual({k: record[k] for k in ("Size", "State", "HasValues", "Info.Size", "Name", "EventID",
                                                 "EventTypeID", "StartTime", "PrehistTime", "StopTime",
                                                 "StopHintID", "ForeignKey", "pointers")},
                         {"Size": "360", "State": "4", "HasValues": "1", "Info.Size": "72", "Name": "Alarm",
                          "EventID": "1000", "EventTypeID": "7", "StartTime": "130000", "PrehistTime": "5",
                          "StopTime": "null", "StopHintID": "9", "ForeignKey": "42", "pointers": "inside"})
        self.assertEqual({k: record[k] for k in ("Values.Size", "EventDataKind", "HeadValue1", "HeadValue3",
                                                 "EventInt32_A", "EventInt32_B", "EventInt32_D", "EventInt64_A",
                                                 "EventInt64_B", "EventDouble_A", "EventTime_B", "EventString_A",
                                                 "EventString_B", "FirstUser", "WindowsUser", "WindowsHost",
                                                 "DataSize", "Data")},
                         {"Values.Size": "272", "EventDataKind": "3", "HeadValue1": "11", "HeadValue3": "13",
                          "EventInt32_A": "null", "EventInt32_B": "5", "EventInt32_D": "-1",
                          "EventInt64_A": str(1 << 40), "EventInt64_B": "null", "EventDouble_A": "2.500000",
                          "EventTime_B": "77", "EventString_A": "3:Tür", "EventString_B": "null",
                          "FirstUser": "2:ab", "WindowsUser": "0:", "WindowsHost": "4:host", "DataSize": "3",
                          "Data": "010203"})

        record = fields(run.until("record", "event"))
        self.assertEqual((record["HasValues"], record["Name"], record["ForeignKey"], record["Values.Size"],
                          record["Values"]), ("0", "null", "null", "272", "untouched"))
        record = fields(run.until("record", "event"))
        self.assertEqual((record["HasValues"], record["ForeignKey"], record["DataSize"], record["Data"]),
                         ("1", "null", "0", "null"))
        for expected in (["1008", "8", "Wrong structure size"],) * 3 + (["1008", "9", "Wrong notification type"],):
            self.assertEqual(run.until("unchanged")[1], "1")  # printed before the error line
            self.assertEqual(run.until("error")[2:], expected)
        self.assertEqual([run.until("destroyed")[1] for _ in range(3)], handles[2:5])
        self.assertEqual(run.until("error", "destroy")[4], "Invalid handle value")
        self.assertEqual(run.until("error", "get-event")[4], "Invalid handle value")
        run.finish()

    def test_pushed_records_by_type(self):
        ident = bytes(range(16))
        pushes = [(10, i32(3) + b"abc"), (11, struct.pack("<i", 195) + bytes(40)),
                  (12, fake.plc_blocking_filter("Sperre", ident, 1)), (78, fake.plc_tour("Rundgang", 5, 1, 7, 8, 9)),
                  (79, fake.plc_tour("Zyklus", 6, 0, 1, 2, 3)), (80, fake.plc_timer("Uhr", 12, 1)),
                  (12, struct.pack("<i", 32) + fake.fixed(7, 1))]
        run = self.probe("push", "expect:%d:%s" % (len(pushes), WAIT), "get-event:#0:72:272", "get-action:#0",
                         "get-action:#0:16", "get-event:#1:72:272", "get-blocking-filter:#2", "get-tour:#3",
                         "get-cycle:#4", "get-tour:#4", "get-timer:#5", "get-blocking-filter:#6")
        run.until("push")
        for command, payload in pushes:
            self.plc.push(command, payload)
        self.assertEqual(run.until("error", "get-event")[2:], ["1008", "9", "Wrong notification type"])
        self.assertEqual(fields(run.until("record", "action"))["Data"], b"abc".hex())
        self.assertEqual(run.until("error", "get-action")[2:], ["1008", "8", "Wrong structure size"])
        self.assertEqual(run.until("error", "get-event")[2:], ["1008", "10", "Wrong data transfered"])
        self.assertEqual(fields(run.until("record", "blocking-filter")),
                         {"Size": "40", "Name": "Sperre", "ID": ident.hex(), "State": "1", "pointers": "inside"})
        self.assertEqual(fields(run.until("record", "tour")),
                         {"Size": "40", "Name": "Rundgang", "ID": "5", "Value1": "7", "Value2": "8", "Value3": "9",
                          "Flag": "1", "pointers": "inside"})
        self.assertEqual(fields(run.until("record", "cycle"))["Name"], "Zyklus")
        self.assertEqual(run.until("error", "get-tour")[2:], ["1008", "9", "Wrong notification type"])
        self.assertEqual(fields(run.until("record", "timer")),
                         {"Size": "24", "Name": "Uhr", "ID": "12", "Flag": "1", "pointers": "inside"})
        self.assertEqual(run.until("error", "get-blocking-filter")[4],
                         "ReadString(WStringPtr) failed - type mismatch")
        run.finish()

    def test_event_commands_write_the_values_and_read_the_answer(self):
        self.plc.answer(15, payload=fake.plc_event_result(1000, 7))
        self.plc.answer(16, payload=fake.plc_event_result(5, 6))
        self.plc.answer(19, payload=i32(25) + bytes(16))
        self.plc.answer(21, payload=fake.plc_event_result(1, 2))
        run = self.probe("start-event-id:7", "start-event-id:7:int32_b=5,first_user=ab", "start-event-id:7:size=152",
                         "start-event-id:7:-:result=16", "start-event-by-name:Tor:+:key=99",
                         "stop-event-by-id:3", "store-event-data-by-type-id:4:data=0a0b")
        self.assertEqual(run.until("result")[1:], ["24", "1000", "7"])
        run.until("result")
        self.assertEqual(run.until("error")[2:], ["1008", "8", "Wrong structure size"])
        self.assertEqual(run.until("error")[2:], ["1008", "8", "Wrong structure size"])
        self.assertEqual(run.until("result")[1:], ["24", "5", "6"])
        self.assertEqual(run.until("error", "stop-event-by-id")[2:], ["1008", "10", "Wrong data transfered"])
        run.until("result")
        run.finish()
        sent = self.requests()
        self.assertEqual([r.command for r in self.plc.requests], [15, 15, 16, 19, 21])
        self.assertEqual(sent[0], (0, fake.frame(6, 15) + bytes.fromhex("07 00 00 00 00 00 00 00 00 00")))
        values = fake.plc_event_values(int32s=(None, 5, None, None), texts=(None,) * 4 + ("ab",) + (None,) * 3)
        self.assertEqual(sent[1][1], fake.frame(6, 15) + i64(7) + b"\x01" + values + b"\x00")
        # Int32_B after the marker, the head values, the kind and Int32_A's absent byte; FirstUser after the
        # four absent int32, eight absent 8-byte values and four absent strings
        block = sent[1][1][16:]
        self.assertEqual(block[:4], i32(130))
        self.assertEqual(block[33:38], bytes.fromhex("01 05 00 00 00"))
        at = 38 + 2 + 8 + 4
        self.assertEqual(block[at:at + 12], bytes.fromhex("01 0C 06 00 00 00 61 00 62 00 00 00"))
        self.assertEqual(sent[2][1], fake.frame(6, 16) + text16("Tor") + b"\x01" + fake.plc_event_values()
                         + b"\x01" + i64(99))
        self.assertEqual(sent[3][1], fake.frame(6, 19) + i64(3) + b"\x00")
        self.assertEqual(sent[4][1], fake.frame(6, 21) + i64(4) + b"\x01" + fake.plc_event_values(data=b"\x0a\x0b"))

    def test_payloads_of_the_commands_without_answer_data(self):
        ident = bytes(range(16, 32))
        cases = [  # step, command, payload after the frame
            ("set-blocking-filter-id", 36, i32(0)),
            ("set-blocking-filter-id:%s=1,%s=0" % (ident.hex(), bytes(16).hex()), 36,
             i32(2) + ident + b"\x01" + bytes(16) + b"\x00"),
            ("set-blocking-filter-name:Süd=2", 37, i32(1) + text16("Süd") + b"\x02"),
            ("subscribe-actions-by-code:4,-5", 3, i32(2, 4, -5)),
            ("subscribe-events-all", 5, b""),
            ("subscribe-events-by-id:1,%d" % (1 << 40), 6, i32(2) + i64(1, 1 << 40)),
            ("subscribe-events-by-name:a,Ende", 7, i32(2) + text16("a") + text16("Ende")),
            ("unsubscribe-blocking-filters", 30, b""),
            ("subscribe-blocking-filters-all", 31, b""),
            ("subscribe-blocking-filters-by-id:%s" % ident.hex(), 32, i32(1) + ident),
            ("subscribe-blocking-filters-by-name:", 33, i32(0)),
            ("start-tour-by-id:3:9", 39, i32(3, 9)),
            ("start-tour-by-name:3:Rundgang", 40, i32(3) + text16("Rundgang")),
            ("pause-tour:3", 41, i32(3)), ("resume-tour:3", 42, i32(3)), ("prev-tour-position:3", 43, i32(3)),
            ("next-tour-position:3", 44, i32(3)), ("stop-tour:3", 45, i32(3)),
            ("start-cycle-by-id:4:1", 46, i32(4, 1)), ("start-cycle-by-name:4:Z", 47, i32(4) + text16("Z")),
            ("pause-cycle:4", 48, i32(4)), ("resume-cycle:4", 49, i32(4)), ("prev-cycle-channel:4", 50, i32(4)),
            ("next-cycle-channel:4", 51, i32(4)), ("stop-cycle:4", 52, i32(4)),
            ("start-timer-by-id:12", 53, i32(12)), ("start-timer-by-name:Uhr", 54, text16("Uhr")),
            ("stop-timer-by-id:12", 55, i32(12)), ("stop-timer-by-name:Uhr", 56, text16("Uhr")),
            ("subscribe-tours-all", 60, b""), ("subscribe-tours-by-id:1,2", 61, i32(2, 1, 2)),
            ("subscribe-tours-by-name:T", 62, i32(1) + text16("T")),
            ("subscribe-cycles-all", 63, b""), ("subscribe-cycles-by-id:7", 64, i32(1, 7)),
            ("subscribe-cycles-by-name:C", 65, i32(1) + text16("C")),
            ("subscribe-timers-all", 66, b""), ("subscribe-timers-by-id:8", 67, i32(1, 8)),
            ("subscribe-timers-by-name:U", 68, i32(1) + text16("U")),
            ("unsubscribe-tours", 69, b""), ("unsubscribe-cycles", 70, b""), ("unsubscribe-timers", 71, b""),
            ("unsubscribe-all:0:1", 8, b"\x00\x01"),
        ]
        run = self.probe("push", *[step for step, _, _ in cases])
        for step, _, _ in cases:
            run.until("ok", step.split(":")[0])
        run.finish()
        sent = self.requests()
        self.assertEqual(len(sent), len(cases) + 1)
        self.assertEqual(sent[-1], (0, fake.frame(6, 8) + b"\x01\x01"))  # the close at exit
        for (step, command, payload), (channel, data) in zip(cases, sent):
            self.assertEqual((channel, data), (0, fake.frame(6, command) + payload), step)

    def test_list_answers_and_the_tour_cycle_timer_enumerations(self):
        self.plc.script({72: (0, i32(3, 4, 5, 6)), 74: (0, i32(0)), 76: (0, i32(3, 1, 2)), 4: (0, i32(1, -9)),
                         57: (0, fake.plc_records(fake.plc_tour("A", 1, 0, 0, 0, 0))),
                         58: (0, fake.plc_records(fake.plc_tour("B", 2, 1, 1, 1, 1))),
                         59: (0, fake.plc_records(fake.plc_timer("C", 3, 1), fake.plc_timer("D", 4, 0))),
                         34: (0, fake.plc_records(fake.plc_blocking_filter("F", bytes(16), 2)))})
        run = self.probe("push", "check-tours", "check-cycles", "check-timers", "check-actions", "enum-tours:0",
                         "enum-cycles:0", "enum-timers:0", "enum-blocking-filters:1", "input", "enum-tours:1",
                         "get-tour:#0", "get-cycle:#1", "get-timer:#3", "get-blocking-filter:#4")
        self.assertEqual(run.until("list"), ["list", "3", "4", "5", "6"])
        self.assertEqual(run.until("list"), ["list", "null"])
        self.assertEqual(run.until("error", "check-timers")[4], UNDERRUN)
        self.assertEqual(run.until("list"), ["list", "1", "-9"])
        for count in ("1", "1", "2", "1"):
            self.assertEqual(run.until("handles")[1], count)
        self.plc.answer(72, payload=fake.plc_records(fake.plc_tour("E", 5, 1, 2, 3, 4)))
        run.send_line()
        self.assertEqual(run.until("handles")[1], "1")
        self.assertEqual(fields(run.until("record", "tour"))["Name"], "A")
        self.assertEqual(fields(run.until("record", "cycle"))["Name"], "B")
        self.assertEqual(fields(run.until("record", "timer"))["Name"], "D")
        self.assertEqual(fields(run.until("record", "blocking-filter"))["State"], "2")
        run.finish()
        self.assertEqual([r.command for r in self.plc.requests], [72, 74, 76, 4, 57, 58, 59, 34, 72, 8])
        self.assertTrue(all(r.payload == b"" for r in self.plc.requests[:-1]))

    def test_an_enumeration_count_the_answer_cannot_hold(self):
        self.plc.answer(35, payload=i32(1000000) + fake.plc_blocking_filter("F", bytes(16), 1))
        run = self.probe("push", "enum-blocking-filters:0", "enum-blocking-filters:0")
        self.assertEqual(run.until("error", "enum-blocking-filters")[2:], ["0", "0", UNDERRUN])
        run.finish()

    def test_get_info_converts_utf8_to_utf16(self):
        self.plc.answer(38, payload=text8("Zähler"))
        run = self.probe("get-info:2")
        self.assertEqual(run.until("info")[1:], ["Zähler", "Zähler".encode("utf-16-le").hex()])
        run.finish()
        self.assertEqual(self.requests(), [(0, fake.frame(6, 38) + b"\x02")])

    def test_unsubscribe_all_without_channel_and_on_a_disconnected_server(self):
        run = self.probe("unsubscribe-all", "push", "disconnect", "unsubscribe-all")
        run.until("ok", "unsubscribe-all")
        self.assertEqual(run.until("error", "unsubscribe-all")[2:4], ["1001", "0"])
        run.finish()
        self.assertEqual(self.plc.requests, [])

    def test_commands_on_a_disconnected_server_send_nothing(self):
        run = self.probe("disconnect", "get-info:1", "send-action:01", "pause-tour:1")
        for step in ("get-info", "send-action", "pause-tour"):
            self.assertEqual(run.until("error", step)[2:4], ["1001", "0"])
        run.finish()
        self.assertEqual((self.plc.requests, self.plc.oneway()), ([], []))


class SendActionWithAnswer(PLCCase):
    """"NoResponseOnSendAction" = 0: the action goes as command 13 and its result counts."""
    folder_prefix = "halcyra-plc-answered-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        subprocess.run([REG, "set", "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "NoResponseOnSendAction", "dword", "0"],
                       check=True, env=cls.env, timeout=60)

    def test_send_action_waits_for_the_result(self):
        run = self.probe("send-action:0102", "input", "send-action:")
        run.until("ok", "send-action")
        self.assertEqual(self.plc.requests[0].packet.payload,
                         bytes.fromhex("66 0D 00 00 06 5A 76 02 00 00 00 01 02"))
        self.plc.answer(13, result=3)
        run.send_line()
        self.assertEqual(run.until("error", "send-action")[2:], ["1008", "3", "Wrong action"])
        run.finish()
        self.assertEqual(self.plc.requests[1].payload, i32(0))
        self.assertEqual(self.plc.oneway(), [])


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
