#!/usr/bin/env python3
"""libPlxDBI.so's search job exports through ctypes against plx_fake_server:
the time line scanner and the metadata object search over a table the test
serves (the data set opens and fetches of test_plxdbi_result_searches), and
the concurrent sample search over sample servers (the executes of
test_plxdbi_searches).

C interface (bool results one byte, handles uint32, times uint64 with the UTC
milliseconds since 1601 in the low 48 bits):
  TPlxTimeLineScannerItemDesc (48): u32 Size | u32 0 | i64 EventID | i64 EventTypeID | start | stop | prehist
  TPlxMetaDataMOSItemDesc (136): u32 Size | u32 0 | start | end | 4 doubles | 4 doubles | i64 channel | 40 zero
  TPlxMetaDataMOSParams (152): u32 Size | u32 class | from | to | 4 doubles | ptr channels | i32 count | 4 |
    ptr filters | i32 count | i32 max items | 8 | u8 backward | 7 | i64 merge gap | i64 minimum | double | 24
  TPlxConcurrentSearchItem (64): u32 Size | 4 | from | to | i32 tag | 4 | ptr channels | i32 count |
    u32 media mask | u32 differential mask | i32 max records | i32 block size | u8 backward | 3
  TPlxConcurrentSearchResult (72): u32 Size | 4 | first time | last time | i64 first id | i64 last id |
    i32 tag | 4 | i32 index | i32 count | i32 status | u8 backward | 11
Start exports give the done event's descriptor (pollable) or -1.
"""

import ctypes
import datetime
import os
import select
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_plxdbi_data_exports import load as load_signatures, LOGGED_IN, ConnectedLibrary, SIGNATURES as DATA_SIGNATURES  # noqa: E402
from test_plxdbi_result_searches import (CHANNEL_FIELDS, EVENT_FIELDS, T0, VCA_FIELDS, TableServer,  # noqa: E402
                                         detection, event)
from test_plxdbi_searches import SampleServer  # noqa: E402

b, u8, u32, i32, i64, u64, p, dbl = (ctypes.c_bool, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int32, ctypes.c_int64,
                                     ctypes.c_uint64, ctypes.c_void_p, ctypes.c_double)
WAIT_MS = peer.TIMEOUT * 1000
# How long a call from inside a callback may take before it counts as stuck.
INSIDE_MS = 3000
MS48 = (1 << 48) - 1
EPOCH = datetime.datetime(1601, 1, 1)
TIME_LINE_SELECT = "select EventID,EventTypeID,StartTime,StopTime,PrehistTime from Events"


class TimeLineItem(ctypes.Structure):
    _fields_ = [("Size", u32), ("Reserved", u32), ("EventID", i64), ("EventTypeID", i64), ("StartTime", u64),
                ("StopTime", u64), ("PrehistTime", u64)]


class Rect(ctypes.Structure):
    _fields_ = [("Left", dbl), ("Top", dbl), ("Right", dbl), ("Bottom", dbl)]


class MosItem(ctypes.Structure):
    _fields_ = [("Size", u32), ("Reserved", u32), ("StartTime", u64), ("EndTime", u64), ("FirstRect", Rect),
                ("LastRect", Rect), ("Channel", i64), ("Reserved2", u8 * 40)]


class MosParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("DataClass", u32), ("From", u64), ("To", u64), ("Rect", Rect), ("Channels", p),
                ("ChannelCount", i32), ("Reserved1", u8 * 4), ("Filters", p), ("FilterCount", i32),
                ("MaxItems", i32), ("Reserved2", u8 * 8), ("Backward", u8), ("Reserved3", u8 * 7),
                ("MergeGap", i64), ("MinDuration", i64), ("Sensitivity", dbl), ("Reserved4", u8 * 24)]


class CachedParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("DataClass", u32), ("Time", u64), ("Reserved1", u8 * 32), ("Channel", i64),
                ("Reserved2", u8 * 16), ("MaxItems", i32), ("Reserved3", u8 * 60)]


class SearchItem(ctypes.Structure):
    _fields_ = [("Size", u32), ("Reserved", u32), ("From", u64), ("To", u64), ("Tag", i32), ("Reserved1", u32),
                ("Channels", p), ("ChannelCount", i32), ("MediaClassMask", u32), ("DifferentialTypeMask", u32),
                ("MaxRecords", i32), ("BlockSize", i32), ("Backward", u8), ("Reserved2", u8 * 3)]


class SearchResult(ctypes.Structure):
    _fields_ = [("Size", u32), ("Reserved", u32), ("FirstTime", u64), ("LastTime", u64), ("FirstSampleID", i64),
                ("LastSampleID", i64), ("Tag", i32), ("Reserved1", i32), ("Index", i32), ("Count", i32),
                ("Status", i32), ("Backward", u8), ("Reserved2", u8 * 11)]


ItemsCallback = ctypes.CFUNCTYPE(None, p, p, i32)
ChannelCallback = ctypes.CFUNCTYPE(None, p, ctypes.POINTER(i64), i32)
ResultCallback = ctypes.CFUNCTYPE(None, p, ctypes.POINTER(SearchResult), i32)
P = ctypes.POINTER
JOB = [u32, P(b), i32]
SIGNATURES = dict(DATA_SIGNATURES)
SIGNATURES.update({
    "TimeLineScanner_Create": [P(u32)],
    "TimeLineScanner_Destroy": [u32],
    "TimeLineScanner_Setup": [u32, u32, P(u64), P(u64), P(i64), i32, P(i64), i32, ItemsCallback, p],
    "TimeLineScanner_Start": [u32, P(i32)],
    "TimeLineScanner_WaitFor": JOB,
    "TimeLineScanner_Stop": JOB,
    "TimeLineScanner_Abort": JOB,
    "TimeLineScanner_GetItemList": [u32, P(b), P(p), P(i32), i32],
    "MetaDataMOS_Create": [P(u32)],
    "MetaDataMOS_Destroy": [u32],
    "MetaDataMOS_Setup": [u32, u32, P(MosParams), ItemsCallback, p],
    "MetaDataMOS_SetupAvailCheck": [u32, u32, i32, P(u64), P(u64), P(i64), i32, ChannelCallback, p],
    "MetaDataMOS_Start": [u32, P(i32)],
    "MetaDataMOS_WaitFor": JOB,
    "MetaDataMOS_GetItemList": [u32, P(b), P(p), P(i32), i32],
    "MetaDataMOS_GetAvailCheckResult": [u32, P(b), ChannelCallback, p, i32],
    "CachedMetaDataMOS_Create": [P(u32)],
    "CachedMetaDataMOS_Destroy": [u32],
    "CachedMetaDataMOS_Setup": [u32, u32, P(CachedParams)],
    "CachedMetaDataMOS_WaitFor": JOB,
    "CachedMetaDataMOS_StartScan": [u32, P(i32), b],
    "CachedMetaDataMOS_GetCurrentItem": [u32, P(b), P(MosItem), i32],
    "CachedMetaDataMOS_GetAvailCheckResult": [u32, P(b), P(b), i32],
    "ConcurrentSearch_Create": [P(u32)],
    "ConcurrentSearch_Destroy": [u32],
    "ConcurrentSearch_AddSearchItem": [u32, u32, P(i32), P(SearchItem)],
    "ConcurrentSearch_Start": [u32, P(i32), i32],
    "ConcurrentSearch_GetResult": [u32, P(b), ResultCallback, p, i32],
})


def load():
    return load_signatures(SIGNATURES)


def int64s(values):
    return (i64 * len(values))(*values) if values else None


class SearchCase(ConnectedLibrary, fake.ServerCase):
    load_library = staticmethod(load)

    def job(self, family):
        handle = u32(77)
        self.ok(getattr(self.lib, family + "_Create")(ctypes.byref(handle)))
        self.assertNotEqual(handle.value, 0)
        self.addCleanup(getattr(self.lib, family + "_Destroy"), handle.value)
        return handle.value

    def start(self, export, job):
        event = i32(77)
        self.ok(export(job, ctypes.byref(event)))
        return event.value

    def finished(self, export, job, timeout=WAIT_MS):
        done = b(False)
        self.ok(export(job, ctypes.byref(done), timeout))
        return done.value

    def item_list(self, export, job, record, timeout=WAIT_MS):
        """(ready, items) of a GetItemList; the pointer is given back once."""
        ready, first, count = b(False), p(), i32(-1)
        self.ok(export(job, ctypes.byref(ready), ctypes.byref(first), ctypes.byref(count), timeout))
        if not ready.value:
            self.assertEqual((first.value, count.value), (None, 0))
            return False, []
        items = list((record * count.value).from_address(first.value)) if count.value else []
        if first.value is not None:
            self.assertTrue(self.lib.PlxDBI_ReleaseReference(first))
            self.assertFalse(self.lib.PlxDBI_ReleaseReference(first))
        return True, items

    def completion(self):
        """A completion callback recording (count, pointer) and giving each pointer back."""
        calls = []

        def record(user, first, count):
            calls.append(count)
            if first:
                self.lib.PlxDBI_ReleaseReference(p(first))
        return self.keep(ItemsCallback(record)), calls


class TimeLine(SearchCase):
    folder_prefix = "halcyra-timeline-exports-"

    def scan(self, table, channels=(), start=None):
        job = self.job("TimeLineScanner")
        server = self.connect()
        from_value = u64(start) if start is not None else None
        callback, calls = self.completion()
        self.ok(self.lib.TimeLineScanner_Setup(job, server, ctypes.byref(from_value) if from_value else None, None,
                                               int64s(channels), len(channels), None, 0, callback, p(1)))
        self.assertGreaterEqual(self.start(self.lib.TimeLineScanner_Start, job), 0)
        self.assertTrue(self.finished(self.lib.TimeLineScanner_WaitFor, job))
        return job, calls

    def test_channel_sets_and_the_from_time_go_into_the_statement(self):
        table = TableServer(self, [], EVENT_FIELDS)
        march5 = int((datetime.datetime(2024, 3, 5, 10, 0) - EPOCH).total_seconds() * 1000)
        for channels, condition in [((3, 1, 2, 2), "Events.MediaChannels between[1,3]"),
                                    ((1, 3), "Events.MediaChannels in(1,3)"), ((5,), "Events.MediaChannels=5")]:
            self.scan(table, channels)
            self.assertEqual(table.statements[-1], TIME_LINE_SELECT + " with " + condition)
        self.scan(table, start=march5)
        self.assertEqual(table.statements[-1], TIME_LINE_SELECT + " with UTC(Events.StopTime) >= \"2024/03/05 10:00\"")

    def test_a_run_delivers_the_rows_as_48_byte_items(self):
        TableServer(self, [event(i) for i in range(3)], EVENT_FIELDS)
        job = self.job("TimeLineScanner")
        # Never started: idle at once.
        self.assertTrue(self.finished(self.lib.TimeLineScanner_WaitFor, job, 0))
        job, calls = self.scan(None)
        self.assertEqual(calls, [3])
        ready, items = self.item_list(self.lib.TimeLineScanner_GetItemList, job, TimeLineItem)
        self.assertTrue(ready)
        got = [(i.Size, i.EventID, i.EventTypeID, i.StartTime & MS48, i.StopTime & MS48, i.PrehistTime & MS48)
               for i in items]
        self.assertEqual(got, [(48,) + event(i)[:4] + (event(i)[4] or 0,) for i in range(3)])

    def test_second_start_is_refused_and_an_abort_keeps_the_collected_items(self):
        table = TableServer(self, [event(i) for i in range(2500)], EVENT_FIELDS, hold_from=1)
        job = self.job("TimeLineScanner")
        callback, calls = self.completion()
        self.ok(self.lib.TimeLineScanner_Setup(job, self.connect(), None, None, None, 0, None, 0, callback, p(1)))
        event_fd = self.start(self.lib.TimeLineScanner_Start, job)
        self.assertGreaterEqual(event_fd, 0)
        self.assertEqual(self.start(self.lib.TimeLineScanner_Start, job), -1)
        deadline = time.monotonic() + peer.TIMEOUT
        while len(table.fetches()) < 2:
            self.assertLess(time.monotonic(), deadline, "the second fetch never came")
            time.sleep(0.01)
        self.assertFalse(self.finished(self.lib.TimeLineScanner_WaitFor, job, 0))
        self.assertTrue(self.finished(self.lib.TimeLineScanner_Abort, job))
        self.assertEqual(select.select([event_fd], [], [], 0)[0], [event_fd])
        self.assertEqual(calls, [])
        ready, items = self.item_list(self.lib.TimeLineScanner_GetItemList, job, TimeLineItem)
        self.assertEqual((ready, len(items), items[-1].EventID), (True, 1000, 1099))

    def test_the_completion_callback_may_ask_its_own_scanner(self):
        TableServer(self, [event(i) for i in range(3)], EVENT_FIELDS)
        job = self.job("TimeLineScanner")
        inside = []

        def completed(user, first, count):
            if first:
                self.lib.PlxDBI_ReleaseReference(p(first))
            started = time.monotonic()
            finished = self.finished(self.lib.TimeLineScanner_WaitFor, job, INSIDE_MS)
            ready, items = self.item_list(self.lib.TimeLineScanner_GetItemList, job, TimeLineItem, INSIDE_MS)
            restarted = self.start(self.lib.TimeLineScanner_Start, job)
            aborted = self.finished(self.lib.TimeLineScanner_Abort, job, INSIDE_MS)
            inside.append((count, finished, ready, len(items), restarted, aborted, time.monotonic() - started))

        callback = self.keep(ItemsCallback(completed))
        self.ok(self.lib.TimeLineScanner_Setup(job, self.connect(), None, None, None, 0, None, 0, callback, p(1)))
        self.assertGreaterEqual(self.start(self.lib.TimeLineScanner_Start, job), 0)
        self.assertTrue(self.finished(self.lib.TimeLineScanner_WaitFor, job))
        # Inside its callback the run reads as finished with its items; a
        # start is refused while the callback runs.
        ((count, finished, ready, items, restarted, aborted, took),) = inside
        self.assertEqual((count, finished, ready, items, restarted, aborted), (3, True, True, 3, -1, True))
        self.assertLess(took, INSIDE_MS / 1000)

    def test_unknown_server_fails_the_setup(self):
        job = self.job("TimeLineScanner")
        self.assertFalse(self.lib.TimeLineScanner_Setup(job, 987654, None, None, None, 0, None, 0, ItemsCallback(),
                                                        None))
        self.assertEqual(self.error()[3], "Invalid handle value")


def mos_params(cls=3, rect=(0, 0, 1, 1), merge=1000, minimum=100, sensitivity=0.5):
    return MosParams(Size=ctypes.sizeof(MosParams), DataClass=cls, Rect=Rect(*rect), MergeGap=merge,
                     MinDuration=minimum, Sensitivity=sensitivity)


class Mos(SearchCase):
    folder_prefix = "halcyra-mos-exports-"

    def run_search(self, params, server, job=None):
        job = job or self.job("MetaDataMOS")
        callback, calls = self.completion()
        self.ok(self.lib.MetaDataMOS_Setup(job, server, ctypes.byref(params), callback, p(1)))
        self.assertGreaterEqual(self.start(self.lib.MetaDataMOS_Start, job), 0)
        ready, items = self.item_list(self.lib.MetaDataMOS_GetItemList, job, MosItem)
        self.assertTrue(ready)
        return [(i.Channel, (i.StartTime & MS48) - T0, (i.EndTime & MS48) - T0) for i in items]

    def test_bad_parameters_fail_and_leave_the_setup_as_it_was(self):
        table = TableServer(self, [], VCA_FIELDS)
        server = self.connect()
        job = self.job("MetaDataMOS")
        self.run_search(mos_params(cls=4), server, job)
        for params, text in [(mos_params(sensitivity=1.5), "Sensitivity is out of range (Must be between 0.0 and 1.0)"),
                             (mos_params(cls=21474837), "DataClass is out of range"),
                             (mos_params(rect=(0.5, 0.2, 0.4, 0.8)), "Rectangle not valid")]:
            self.assertFalse(self.lib.MetaDataMOS_Setup(job, server, ctypes.byref(params), ItemsCallback(), None))
            self.assertEqual(self.error()[3], text)
        self.assertGreaterEqual(self.start(self.lib.MetaDataMOS_Start, job), 0)
        self.assertTrue(self.finished(self.lib.MetaDataMOS_WaitFor, job))
        self.assertEqual(len(table.statements), 2)
        self.assertEqual(table.statements[1], table.statements[0])
        self.assertIn("VCAData.DataKind between [400,499]", table.statements[1])

    def test_merge_gap_and_minimum_duration(self):
        TableServer(self, [detection(5, T0, T0 + 200), detection(5, T0 + 1000, T0 + 1300),
                           detection(5, T0 + 2500, T0 + 2650), detection(5, T0 + 5000, T0 + 5050)], VCA_FIELDS)
        self.assertEqual(self.run_search(mos_params(), self.connect()), [(5, 0, 1300), (5, 2500, 2650)])

    def test_sensitivity_1_takes_every_overlap_and_0_only_detections_inside(self):
        TableServer(self, [detection(1, T0, T0 + 200, (0.2, 0.0, 0.6, 0.5)),
                           detection(2, T0, T0 + 200, (0.3, 0.0, 0.7, 0.5)),
                           detection(3, T0, T0 + 200, (0.1, 0.1, 0.2, 0.2)),
                           detection(4, T0, T0 + 200, (0.6, 0.6, 0.9, 0.9))], VCA_FIELDS)
        server = self.connect()
        channels = {s: [c for c, _, _ in self.run_search(mos_params(rect=(0, 0, 0.5, 0.5), sensitivity=s), server)]
                    for s in (1.0, 0.0)}
        self.assertEqual(channels, {1.0: [1, 2, 3], 0.0: [3]})

    def test_availability_check_of_one_channel(self):
        table = TableServer(self, [(9,)], CHANNEL_FIELDS)
        job = self.job("MetaDataMOS")
        seen = []
        callback = self.keep(ChannelCallback(lambda user, channels, count: seen.append(
            [channels[i] for i in range(count)])))
        self.ok(self.lib.MetaDataMOS_SetupAvailCheck(job, self.connect(), 3, None, None, int64s([9]), 1, callback,
                                                     p(1)))
        self.assertGreaterEqual(self.start(self.lib.MetaDataMOS_Start, job), 0)
        self.assertTrue(self.finished(self.lib.MetaDataMOS_WaitFor, job))
        self.assertEqual(seen, [[9]])
        self.assertEqual(table.statements, ["select ChannelID from VCAData with VCAData.ChannelID=9 and "
                                            "VCAData.DataKind between [300,399]"])
        results = []
        collect = ChannelCallback(lambda user, channel, zero: results.append(channel[0] if channel else None))
        ready = b(False)
        self.ok(self.lib.MetaDataMOS_GetAvailCheckResult(job, ctypes.byref(ready), collect, p(1), WAIT_MS))
        self.assertEqual((ready.value, results), (True, [None, 9]))
        # Without a user value nothing is called.
        self.ok(self.lib.MetaDataMOS_GetAvailCheckResult(job, ctypes.byref(ready), collect, None, WAIT_MS))
        self.assertEqual(results, [None, 9])


    def test_the_availability_result_callback_may_run_the_search_again(self):
        TableServer(self, [(9,), (3,)], CHANNEL_FIELDS)
        job = self.job("MetaDataMOS")
        self.ok(self.lib.MetaDataMOS_SetupAvailCheck(job, self.connect(), 3, None, None, None, 0, ChannelCallback(),
                                                     None))
        self.assertGreaterEqual(self.start(self.lib.MetaDataMOS_Start, job), 0)
        self.assertTrue(self.finished(self.lib.MetaDataMOS_WaitFor, job))
        delivered, again = [], []

        def deliver(user, channel, zero):
            delivered.append(channel[0] if channel else None)
            if channel:
                return
            # A second run of the same search, awaited from inside the callback.
            again.append(self.start(self.lib.MetaDataMOS_Start, job) >= 0
                         and self.finished(self.lib.MetaDataMOS_WaitFor, job, INSIDE_MS))

        ready = b(False)
        self.ok(self.lib.MetaDataMOS_GetAvailCheckResult(job, ctypes.byref(ready), self.keep(ChannelCallback(deliver)),
                                                         p(1), WAIT_MS))
        self.assertTrue(self.finished(self.lib.MetaDataMOS_WaitFor, job))
        self.assertEqual((ready.value, delivered, again), (True, [None, 3, 9], [True]))

    def test_availability_result_waits_for_the_run_and_hands_out_the_channels_ascending(self):
        table = TableServer(self, [(9,), (3,), (5,), (3,)], CHANNEL_FIELDS, hold_from=0)
        job = self.job("MetaDataMOS")
        self.ok(self.lib.MetaDataMOS_SetupAvailCheck(job, self.connect(), 3, None, None, int64s([9, 3, 5]), 3,
                                                     ChannelCallback(), None))
        self.assertGreaterEqual(self.start(self.lib.MetaDataMOS_Start, job), 0)
        deadline = time.monotonic() + peer.TIMEOUT
        while not table.pending:
            self.assertLess(time.monotonic(), deadline, "the first fetch never came")
            time.sleep(0.01)
        results = []
        collect = ChannelCallback(lambda user, channel, zero: results.append((channel[0] if channel else None, zero)))
        ready = b(True)
        self.ok(self.lib.MetaDataMOS_GetAvailCheckResult(job, ctypes.byref(ready), collect, p(1), 0))
        self.assertEqual((ready.value, results), (False, []))
        # The held fetches get their rows now.
        table.hold_from = None
        held, table.pending = table.pending, []
        for request in held:
            self.server.answer(request, table._fetch(request))
        self.assertTrue(self.finished(self.lib.MetaDataMOS_WaitFor, job))
        for timeout in (0, WAIT_MS):
            with self.subTest(timeout=timeout):
                # The job turns idle just after its done event: without a wait
                # the result is asked again until then.
                deadline = time.monotonic() + peer.TIMEOUT
                while True:
                    results.clear()
                    ready.value = False
                    self.ok(self.lib.MetaDataMOS_GetAvailCheckResult(job, ctypes.byref(ready), collect, p(1), timeout))
                    if ready.value or timeout != 0 or time.monotonic() > deadline:
                        break
                    time.sleep(0.01)
                self.assertEqual((ready.value, results), (True, [(None, 0), (3, 0), (5, 0), (9, 0)]))


class Cached(SearchCase):
    folder_prefix = "halcyra-cached-exports-"

    def current(self, job):
        ready, item = b(False), MosItem()
        self.ok(self.lib.CachedMetaDataMOS_GetCurrentItem(job, ctypes.byref(ready), ctypes.byref(item), WAIT_MS))
        return (item.Channel, (item.StartTime & MS48) - T0) if ready.value else None

    def test_steps_inside_the_held_segments_start_no_search(self):
        table = TableServer(self, [detection(5, T0 + 2000 * i, T0 + 2000 * i + 300) for i in range(3)], VCA_FIELDS)
        job = self.job("CachedMetaDataMOS")
        params = CachedParams(Size=ctypes.sizeof(CachedParams), DataClass=3, Time=T0, Channel=5)
        self.ok(self.lib.CachedMetaDataMOS_Setup(job, self.connect(), ctypes.byref(params)))
        scan = lambda j, e: self.lib.CachedMetaDataMOS_StartScan(j, e, True)  # noqa: E731
        self.assertGreaterEqual(self.start(scan, job), 0)
        self.assertEqual(self.current(job), (5, 0))
        self.assertEqual(self.start(scan, job), -1)
        self.assertEqual(self.current(job), (5, 2000))
        self.assertEqual(self.start(scan, job), -1)
        self.assertEqual(self.current(job), (5, 4000))
        ready, available = b(False), b(False)
        self.ok(self.lib.CachedMetaDataMOS_GetAvailCheckResult(job, ctypes.byref(ready), ctypes.byref(available),
                                                               WAIT_MS))
        self.assertEqual((ready.value, available.value), (True, True))
        self.assertEqual(len(table.opens()), 1)
        # Beyond the held segments: a new search from the last one's end.
        self.assertGreaterEqual(self.start(scan, job), 0)
        self.assertTrue(self.finished(self.lib.CachedMetaDataMOS_WaitFor, job))
        self.assertEqual(len(table.opens()), 2)
        self.assertIn("UTC(VCAData.EndTime) >= \"2024/05/06 07:08:04,301\"", table.statements[1])


class Concurrent(SearchCase):
    folder_prefix = "halcyra-concurrent-exports-"

    def add(self, job, server, **fields):
        item = SearchItem(Size=ctypes.sizeof(SearchItem), **fields)
        index = i32(-5)
        done = self.lib.ConcurrentSearch_AddSearchItem(job, server, ctypes.byref(index), ctypes.byref(item))
        return done, index.value

    def test_results_come_in_index_order_after_the_descriptor_is_readable(self):
        first, second = SampleServer(self, 40), SampleServer(self, 30)
        one, two = self.connect(first.server.port), self.connect(second.server.port)
        job = self.job("ConcurrentSearch")
        for server, fields in [(one, dict(Tag=11, MaxRecords=10)), (two, dict(Tag=22, MaxRecords=5, Backward=1)),
                               (one, dict(Tag=33))]:
            self.assertTrue(self.add(job, server, **fields)[0], self.error())
        event_fd = self.start(lambda j, e: self.lib.ConcurrentSearch_Start(j, e, 0), job)
        self.assertGreaterEqual(event_fd, 0)
        self.assertEqual(select.select([event_fd], [], [], peer.TIMEOUT)[0], [event_fd])
        results = []
        callback = ResultCallback(lambda user, result, zero: results.append(
            (result.contents.Size, result.contents.Index, result.contents.Tag, result.contents.FirstSampleID,
             result.contents.LastSampleID, result.contents.Count, result.contents.Backward)))
        ready = b(False)
        self.ok(self.lib.ConcurrentSearch_GetResult(job, ctypes.byref(ready), callback, p(1), 0))
        self.assertTrue(ready.value)
        self.assertEqual(results, [(72, 0, 11, 1, 10, 10, 0), (72, 1, 22, 30, 26, 5, 1), (72, 2, 33, 1, 40, 40, 0)])

    def test_a_result_callback_may_wait_for_another_thread_that_asks_the_search(self):
        sample = SampleServer(self, 20)
        job = self.job("ConcurrentSearch")
        self.assertTrue(self.add(job, self.connect(sample.server.port), Tag=5)[0], self.error())
        event_fd = self.start(lambda j, e: self.lib.ConcurrentSearch_Start(j, e, 0), job)
        self.assertEqual(select.select([event_fd], [], [], peer.TIMEOUT)[0], [event_fd])
        answered = []

        def deliver(user, result, zero):
            # A caller that hands the result to another thread and waits for
            # it, as a window's message loop would.
            other = threading.Thread(target=lambda: answered.append(self.lib.ConcurrentSearch_Abort(job)))
            other.start()
            other.join(INSIDE_MS / 1000)
            answered.append(("tag", result.contents.Tag, other.is_alive()))

        ready = b(False)
        self.ok(self.lib.ConcurrentSearch_GetResult(job, ctypes.byref(ready), self.keep(ResultCallback(deliver)), p(1),
                                                    0))
        self.assertTrue(ready.value)
        self.assertEqual(answered, [True, ("tag", 5, False)])

    def test_one_more_than_65537_items_overflows(self):
        fake.Login(self.server, entries=LOGGED_IN)
        server = self.connect()
        job = self.job("ConcurrentSearch")
        indexes = [self.add(job, server) for _ in range(65537)]
        self.assertEqual(indexes, [(True, i) for i in range(65537)])
        done, _ = self.add(job, server)
        self.assertFalse(done)
        self.assertEqual(self.error()[3], "TConcurrentSearch::AddSearchItem(): SearchItemList overflow.")


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
