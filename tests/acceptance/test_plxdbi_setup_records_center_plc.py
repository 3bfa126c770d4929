#!/usr/bin/env python3
"""libPlxDBI.so's CenterPLC and CUA record exports through ctypes: servers with
their text limits and filter links, tours with positions, cycles with channels,
timers with main and embedded ticks, filters numbered from their list's
counter with their actions, the lookups by name, and the CUA node.

C interface (after the registry handle; int32* result last):
  GetCenterPLCServer / GetTour / GetCycle / GetTimer / GetFilter(name, id out)
  Get{CenterPLCServer,Tour,Cycle,Timer,Filter}List(guidcb, user)
  GetCenterPLCServerSettings(strcbW, strcbA, id, user alias, host, login, user password,
      bool* active, in filter out, out filter out)
  SetCenterPLCServerSettings(id in/out, alias, host, login, char* password, bool active,
      in filter, out filter)
  GetTourSettings(strcbW, id, user name, user descr, int64* number, int32* dwell, bool* active)
  SetTourSettings(id in/out, name, descr, int64* number, int32* dwell, bool active)
  GetTourPositionList(guidcb, tour, user); GetTourPositionSettings(id, int32* order, int32* position)
  SetTourPositionSettings(tour, id in/out, int32* order in/out, int32* position)
  Get/SetCycleSettings as tours; GetCycleChannelList(guidcb, cycle, user)
  GetCycleChannelSettings(id, media channel out, int32* order)
  SetCycleChannelSettings(cycle, id in/out, media channel, int32* order in/out)
  GetTimerSettings(strcbW, id, user name, user descr, int64* number, int32* type, int32* main,
      int32* embedded, bool* active, bool* main tick on start)
  SetTimerSettings(id in/out, name, descr, int64*, int32* type, int32* main, int32* embedded, bool, bool)
  GetTimer{Main,Embedded}TickList(guidcb, timer, user)
  GetTimer{Main,Embedded}TickSettings(strcbW, id, user action, int32* order)
  SetTimer{Main,Embedded}TickSettings(timer, id in/out, action, int32* order in/out)
  GetFilterSettings(strcbW, id, user name, user descr, int64* number)
  SetFilterSettings(id in/out, name, descr, int64* number in/out)
  GetFilterActionList(guidcb, filter, user)
  GetFilterActionSettings(strcbW, id, int64* number, user name)
  SetFilterActionSettings(filter, id in/out, int64 number, name)
  GetCUASettings(strcbW, bool* managed, user address); SetCUASettings(bool managed, address or null)
"""

import ctypes
import unittest

from setup_records_case import (GuidCallback, ID, INVALID_PARAMETER_CLASS, MISSING_VALUE, NEW, NEW_FILTER,
                                NONE, P, RecordsCase, StringCallback, Texts, Id, b, i32, i64, ids, narrow, p,
                                wide)

I32, I64, BOOL = P(i32), P(i64), P(b)
NAME_LOOKUP = [p, ID, I32]
LIST = [GuidCallback, p, I32]
CHILD_LIST = [GuidCallback, ID, p, I32]
SIGNATURES = {
    "PlxRegistry_GetCenterPLCServer": NAME_LOOKUP,
    "PlxRegistry_GetTour": NAME_LOOKUP,
    "PlxRegistry_GetCycle": NAME_LOOKUP,
    "PlxRegistry_GetTimer": NAME_LOOKUP,
    "PlxRegistry_GetFilter": NAME_LOOKUP,
    "PlxRegistry_GetCenterPLCServerList": LIST,
    "PlxRegistry_GetTourList": LIST,
    "PlxRegistry_GetCycleList": LIST,
    "PlxRegistry_GetTimerList": LIST,
    "PlxRegistry_GetFilterList": LIST,
    "PlxRegistry_GetCenterPLCServerSettings": [StringCallback, StringCallback, ID, p, p, p, p, BOOL, ID, ID, I32],
    "PlxRegistry_SetCenterPLCServerSettings": [ID, p, p, p, ctypes.c_char_p, b, ID, ID, I32],
    "PlxRegistry_GetTourSettings": [StringCallback, ID, p, p, I64, I32, BOOL, I32],
    "PlxRegistry_SetTourSettings": [ID, p, p, I64, I32, b, I32],
    "PlxRegistry_GetTourPositionList": CHILD_LIST,
    "PlxRegistry_GetTourPositionSettings": [ID, I32, I32, I32],
    "PlxRegistry_SetTourPositionSettings": [ID, ID, I32, I32, I32],
    "PlxRegistry_GetCycleSettings": [StringCallback, ID, p, p, I64, I32, BOOL, I32],
    "PlxRegistry_SetCycleSettings": [ID, p, p, I64, I32, b, I32],
    "PlxRegistry_GetCycleChannelList": CHILD_LIST,
    "PlxRegistry_GetCycleChannelSettings": [ID, ID, I32, I32],
    "PlxRegistry_SetCycleChannelSettings": [ID, ID, ID, I32, I32],
    "PlxRegistry_GetTimerSettings": [StringCallback, ID, p, p, I64, I32, I32, I32, BOOL, BOOL, I32],
    "PlxRegistry_SetTimerSettings": [ID, p, p, I64, I32, I32, I32, b, b, I32],
    "PlxRegistry_GetTimerMainTickList": CHILD_LIST,
    "PlxRegistry_GetTimerEmbeddedTickList": CHILD_LIST,
    "PlxRegistry_GetTimerMainTickSettings": [StringCallback, ID, p, I32, I32],
    "PlxRegistry_GetTimerEmbeddedTickSettings": [StringCallback, ID, p, I32, I32],
    "PlxRegistry_SetTimerMainTickSettings": [ID, ID, p, I32, I32],
    "PlxRegistry_SetTimerEmbeddedTickSettings": [ID, ID, p, I32, I32],
    "PlxRegistry_GetFilterSettings": [StringCallback, ID, p, p, I64, I32],
    "PlxRegistry_SetFilterSettings": [ID, p, p, I64, I32],
    "PlxRegistry_GetFilterActionList": CHILD_LIST,
    "PlxRegistry_GetFilterActionSettings": [StringCallback, ID, I64, p, I32],
    "PlxRegistry_SetFilterActionSettings": [ID, ID, i64, p, I32],
    "PlxRegistry_GetCUASettings": [StringCallback, BOOL, p, I32],
    "PlxRegistry_SetCUASettings": [b, p, I32],
}
LINK_SET_NULL, LINK_DELETE_NODE = 15, 17
SERVERS, TOURS = "/System/CenterPLC/Server", "/System/CenterPLC/Tour"


class CenterPlcCase(RecordsCase):
    SIGNATURES = SIGNATURES

    def lookup(self, name, text):
        found = Id(NEW)
        return self.call(name, wide(text), found.ref()), found.value

    def new_tour(self, name, number=1, dwell=5):
        tour = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTourSettings", tour.ref(), wide(name), wide("d"),
                                   ctypes.byref(i64(number)), ctypes.byref(i32(dwell)), False), 0)
        return tour.value

    def new_filter(self, name="F"):
        filter_id, number = Id(NEW_FILTER), i64(-1)
        self.assertEqual(self.call("PlxRegistry_SetFilterSettings", filter_id.ref(), wide(name), wide(""),
                                   ctypes.byref(number)), 0)
        return filter_id.value, number.value

    def set_server(self, server, alias="A", host="h", login="l", password="pw", active=True, in_filter=NONE,
                   out_filter=NONE):
        return self.call("PlxRegistry_SetCenterPLCServerSettings", server.ref(), wide(alias), wide(host), wide(login),
                         narrow(password), active, ids(in_filter), ids(out_filter))


class Lookups(CenterPlcCase):
    def test_tour_found_without_regard_to_case_first_in_tree_order(self):
        self.assertEqual(self.lookup("PlxRegistry_GetTour", "Tour"), (1, NEW))
        first = self.new_tour("Night Tour")
        self.new_tour("NIGHT TOUR")
        self.assertEqual(self.lookup("PlxRegistry_GetTour", "night tour"), (0, first))
        self.assertEqual(self.lookup("PlxRegistry_GetTour", "night"), (1, NEW))

    def test_every_list_looked_up_by_its_text(self):
        for path, value, export in ((SERVERS, "ServerAlias", "PlxRegistry_GetCenterPLCServer"),
                                    ("/System/CenterPLC/Cycle", "Name", "PlxRegistry_GetCycle"),
                                    ("/System/CenterPLC/Timer", "Name", "PlxRegistry_GetTimer"),
                                    ("/System/CenterPLC/Filter", "Name", "PlxRegistry_GetFilter")):
            with self.subTest(export):
                self.assertEqual(self.lookup(export, "ämter"), (1, NEW))
                other = self.new_entry(path)
                self.write_wide(other, value, "other")
                entry = self.new_entry(path)
                self.write_wide(entry, value, "ämter")
                self.assertEqual(self.lookup(export, "äMTER"), (0, self.node_id(entry)))

    def test_null_name_is_refused(self):
        error = self.raises("PlxRegistry_GetTour", None, ids(NEW))
        self.assertEqual(error[0], INVALID_PARAMETER_CLASS)

    def test_lists_in_tree_order(self):
        for path, export in ((SERVERS, "PlxRegistry_GetCenterPLCServerList"), (TOURS, "PlxRegistry_GetTourList"),
                             ("/System/CenterPLC/Cycle", "PlxRegistry_GetCycleList"),
                             ("/System/CenterPLC/Timer", "PlxRegistry_GetTimerList"),
                             ("/System/CenterPLC/Filter", "PlxRegistry_GetFilterList")):
            with self.subTest(export):
                self.assertEqual(self.listed(export), (1, []))
                second = self.sub(self.node(path), "b")
                first = self.sub(self.node(path), "a")
                self.assertEqual(self.listed(export), (0, [self.node_id(first), self.node_id(second)]))


class Servers(CenterPlcCase):
    def test_alias_limits_and_values_written_so_far(self):
        server = Id(NEW)
        self.assertEqual(self.set_server(server, alias="x" * 257), 4)
        created = self.node_of(server.value)
        self.assertEqual(created, self.node(SERVERS + "/0000", False))
        self.assertEqual(self.set_server(server, alias="y" * 256), 0)
        self.assertEqual(self.read_wide(created, "ServerAlias"), "y" * 256)
        self.assertEqual(self.set_server(server, alias="Z", host=""), 4)
        self.assertEqual(self.read_wide(created, "ServerAlias"), "Z")
        self.assertEqual(self.read_wide(created, "HostName"), "h")
        for texts in ({"login": ""}, {"host": None}, {"login": "l" * 257}, {"password": None}):
            self.assertEqual(self.set_server(server, **texts), 4, texts)

    def test_new_entry_with_empty_alias_keeps_the_new_entry(self):
        server = Id(NEW)
        self.assertEqual(self.set_server(server, alias=""), 4)
        self.assertNotEqual(server.value, NEW)
        node = self.node_of(server.value)
        self.assertEqual(node, self.node(SERVERS + "/0000", False))
        self.assertFalse(self.has_value(node, "ServerAlias"))

    def test_unknown_filter_gives_48_and_writes_nothing(self):
        before = self.xml()
        self.assertEqual(self.set_server(Id(NEW), in_filter=NEW), 48)
        self.assertEqual(self.set_server(Id(NEW), out_filter=NEW), 48)
        self.assertEqual(self.xml(), before)
        self.assertEqual(self.set_server(Id(NONE)), 40)

    def test_settings_round_trip_and_null_filter_removes_the_link(self):
        in_filter, _ = self.new_filter("in")
        out_filter, _ = self.new_filter("out")
        server = Id(NEW)
        self.assertEqual(self.set_server(server, "Alias", "host.example", "operator", "s3cr\xe9t", True,
                                         in_filter, out_filter), 0)
        node = self.node_of(server.value)
        self.assertEqual(self.value_type(node, "InFilter"), LINK_SET_NULL)
        self.assertEqual(self.value_type(node, "Password"), 12)
        wide_texts, narrow_texts = Texts(), Texts()
        active, got_in, got_out = b(False), Id(NEW), Id(NEW)
        self.assertEqual(self.call("PlxRegistry_GetCenterPLCServerSettings", wide_texts.callback,
                                   narrow_texts.callback, ids(server.value), p(1), p(2), p(3), p(4),
                                   ctypes.byref(active), got_in.ref(), got_out.ref()), 0)
        self.assertEqual(wide_texts.decoded(2), {1: "Alias", 2: "host.example", 3: "operator"})
        self.assertEqual(narrow_texts.decoded(1), {4: "s3cr\xe9t".encode()})
        self.assertEqual((active.value, got_in.value, got_out.value), (True, in_filter, out_filter))
        self.assertEqual(self.set_server(server, in_filter=NONE, out_filter=out_filter), 0)
        self.assertFalse(self.has_value(node, "InFilter"))

    def test_settings_codes_and_defaults(self):
        wide_texts, narrow_texts = Texts(), Texts()
        arguments = lambda server: (wide_texts.callback, narrow_texts.callback, ids(server), p(1), p(2), p(3), p(4),
                                    ctypes.byref(b(True)), ids(NEW), ids(NEW))
        self.assertEqual(self.call("PlxRegistry_GetCenterPLCServerSettings", *arguments(NONE)), 40)
        node = self.new_entry(SERVERS)
        self.write_wide(node, "ServerAlias", "A")
        self.write_wide(node, "Login", "L")
        self.assertEqual(self.call("PlxRegistry_GetCenterPLCServerSettings", *arguments(self.node_id(node))), 1)
        self.assertEqual((wide_texts.calls, narrow_texts.calls), ([], []))
        self.write_wide(node, "HostName", "H")
        active, got_in = b(True), Id(NEW)
        self.assertEqual(self.call("PlxRegistry_GetCenterPLCServerSettings", wide_texts.callback,
                                   narrow_texts.callback, ids(self.node_id(node)), p(1), p(2), p(3), p(4),
                                   ctypes.byref(active), got_in.ref(), ids(NEW)), 0)
        self.assertEqual(narrow_texts.decoded(1), {4: b""})
        self.assertEqual((active.value, got_in.value), (False, NONE))


class ToursAndPositions(CenterPlcCase):
    def test_tour_settings_defaults_and_required_values(self):
        tour = self.new_entry(TOURS)
        texts = Texts()
        number, dwell, active = i64(-1), i32(-1), b(True)
        arguments = (texts.callback, ids(self.node_id(tour)), p(1), p(2), ctypes.byref(number), ctypes.byref(dwell),
                     ctypes.byref(active))
        self.write_wide(tour, "Name", "T")
        self.assertEqual(self.call("PlxRegistry_GetTourSettings", *arguments), 1)
        self.write_int64(tour, "TourID", 1 << 40)
        self.assertEqual(self.raises("PlxRegistry_GetTourSettings", *arguments)[:2], MISSING_VALUE)
        self.assertEqual((texts.calls, number.value), ([], -1))
        self.write_wide(tour, "Description", "D")
        self.assertEqual(self.call("PlxRegistry_GetTourSettings", *arguments), 0)
        self.assertEqual((number.value, dwell.value, active.value), (1 << 40, 5, False))
        self.assertEqual(texts.decoded(2), {1: "T", 2: "D"})
        self.assertEqual(self.call("PlxRegistry_GetTourSettings", texts.callback, ids(NONE), p(1), p(2),
                                   ctypes.byref(number), ctypes.byref(dwell), ctypes.byref(active)), 41)
        self.assertEqual(self.call("PlxRegistry_SetTourSettings", ids(NONE), wide("x"), wide(""),
                                   ctypes.byref(i64(0)), ctypes.byref(i32(0)), False), 41)

    def test_positions_take_next_free_order(self):
        tour = self.new_tour("T")
        for order in (0, 1, 3):
            position = Id(NEW)
            self.assertEqual(self.call("PlxRegistry_SetTourPositionSettings", ids(tour), position.ref(),
                                       ctypes.byref(i32(order)), ctypes.byref(i32(order * 10))), 0)
        position, order = Id(NEW), i32(-1)
        self.assertEqual(self.call("PlxRegistry_SetTourPositionSettings", ids(tour), position.ref(),
                                   ctypes.byref(order), ctypes.byref(i32(77))), 0)
        self.assertEqual(order.value, 2)
        got_order, got_position = i32(), i32()
        self.assertEqual(self.call("PlxRegistry_GetTourPositionSettings", ids(position.value),
                                   ctypes.byref(got_order), ctypes.byref(got_position)), 0)
        self.assertEqual((got_order.value, got_position.value), (2, 77))
        result, listed = self.listed("PlxRegistry_GetTourPositionList", ids(tour))
        self.assertEqual((result, len(listed), listed[2]), (0, 4, position.value))
        self.assertEqual(self.call("PlxRegistry_GetTourPositionSettings", ids(NONE), ctypes.byref(got_order),
                                   ctypes.byref(got_position)), 41)
        self.assertEqual(self.call("PlxRegistry_SetTourPositionSettings", ids(NONE), ids(NEW),
                                   ctypes.byref(i32(0)), ctypes.byref(i32(0))), 41)
        self.assertEqual(self.call("PlxRegistry_SetTourPositionSettings", ids(tour), ids(NONE),
                                   ctypes.byref(i32(0)), ctypes.byref(i32(0))), 44)
        self.assertEqual(self.listed("PlxRegistry_GetTourPositionList", ids(NONE)), (41, []))


class CyclesAndChannels(CenterPlcCase):
    def new_cycle(self):
        cycle = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetCycleSettings", cycle.ref(), wide("C"), wide("D"),
                                   ctypes.byref(i64(3)), ctypes.byref(i32(9)), True), 0)
        return cycle.value

    def test_cycle_settings_round_trip(self):
        cycle = self.new_cycle()
        texts = Texts()
        number, cycle_time, active = i64(), i32(), b()
        self.assertEqual(self.call("PlxRegistry_GetCycleSettings", texts.callback, ids(cycle), p(1), p(2),
                                   ctypes.byref(number), ctypes.byref(cycle_time), ctypes.byref(active)), 0)
        self.assertEqual((number.value, cycle_time.value, active.value, texts.decoded(2)),
                         (3, 9, True, {1: "C", 2: "D"}))
        self.assertEqual(self.call("PlxRegistry_GetCycleSettings", texts.callback, ids(NONE), p(1), p(2),
                                   ctypes.byref(number), ctypes.byref(cycle_time), ctypes.byref(active)), 42)

    def test_channel_codes_and_round_trip(self):
        cycle = self.new_cycle()
        media_channel = self.node_id(self.new_entry("/System/MediaChannels"))
        before = self.xml()
        self.assertEqual(self.call("PlxRegistry_SetCycleChannelSettings", ids(cycle), ids(NEW), ids(NEW),
                                   ctypes.byref(i32(-1))), 14)
        self.assertEqual(self.xml(), before)
        self.assertEqual(self.call("PlxRegistry_SetCycleChannelSettings", ids(NONE), ids(NEW), ids(media_channel),
                                   ctypes.byref(i32(-1))), 42)
        self.assertEqual(self.call("PlxRegistry_SetCycleChannelSettings", ids(cycle), ids(NONE), ids(media_channel),
                                   ctypes.byref(i32(-1))), 45)
        channel, order = Id(NEW), i32(-1)
        self.assertEqual(self.call("PlxRegistry_SetCycleChannelSettings", ids(cycle), channel.ref(),
                                   ids(media_channel), ctypes.byref(order)), 0)
        self.assertEqual(order.value, 0)
        self.assertEqual(self.value_type(self.node_of(channel.value), "MediaChannel"), LINK_DELETE_NODE)
        got, got_order = Id(NEW), i32(-1)
        self.assertEqual(self.call("PlxRegistry_GetCycleChannelSettings", ids(channel.value), got.ref(),
                                   ctypes.byref(got_order)), 0)
        self.assertEqual((got.value, got_order.value), (media_channel, 0))
        self.assertEqual(self.listed("PlxRegistry_GetCycleChannelList", ids(cycle)), (0, [channel.value]))

    def test_channel_get_of_no_node_gives_42_and_empty_link_1(self):
        got, order = Id(NEW), i32(-1)
        self.assertEqual(self.call("PlxRegistry_GetCycleChannelSettings", ids(NONE), got.ref(),
                                   ctypes.byref(order)), 42)
        self.assertEqual((got.value, order.value), (NEW, -1))
        entry = self.new_entry("/System/CenterPLC/Cycle/0000/Channels")
        self.write_int32(entry, "Order", 0)
        self.assertEqual(self.raises("PlxRegistry_GetCycleChannelSettings", ids(self.node_id(entry)), got.ref(),
                                     ctypes.byref(order))[:2], MISSING_VALUE)
        self.link(entry, "MediaChannel", None, LINK_DELETE_NODE)
        self.assertEqual(self.call("PlxRegistry_GetCycleChannelSettings", ids(self.node_id(entry)), got.ref(),
                                   ctypes.byref(order)), 1)


class TimersAndTicks(CenterPlcCase):
    def test_timer_defaults(self):
        timer = self.new_entry("/System/CenterPLC/Timer")
        for name, text in (("Name", "T"), ("Description", "")):
            self.write_wide(timer, name, text)
        self.write_int64(timer, "TimerID", -4)
        texts = Texts()
        number, kind, main, embedded = i64(), i32(), i32(), i32()
        active, on_start = b(True), b(True)
        self.assertEqual(self.call("PlxRegistry_GetTimerSettings", texts.callback, ids(self.node_id(timer)), p(1),
                                   p(2), ctypes.byref(number), ctypes.byref(kind), ctypes.byref(main),
                                   ctypes.byref(embedded), ctypes.byref(active), ctypes.byref(on_start)), 0)
        self.assertEqual((number.value, kind.value, main.value, embedded.value, active.value, on_start.value),
                         (-4, 1, 1000, 1000, False, False))

    def new_timer(self):
        timer = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTimerSettings", timer.ref(), wide("T"), wide("D"),
                                   ctypes.byref(i64(8)), ctypes.byref(i32(2)), ctypes.byref(i32(250)),
                                   ctypes.byref(i32(50)), True, True), 0)
        return timer.value

    def tick(self, export, tick):
        texts = Texts()
        order = i32(-9)
        result = self.call(export, texts.callback, ids(tick), p(3), ctypes.byref(order))
        return result, order.value, texts.decoded(2)

    def test_main_and_embedded_tick_gets_behave_alike(self):
        timer = self.new_timer()
        main, embedded = Id(NEW), Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTimerMainTickSettings", ids(timer), main.ref(), wide("@Main"),
                                   ctypes.byref(i32(-1))), 0)
        self.assertEqual(self.call("PlxRegistry_SetTimerEmbeddedTickSettings", ids(timer), embedded.ref(),
                                   wide("@Embedded"), ctypes.byref(i32(4))), 0)
        foreign = self.new_entry("/Other")
        self.write_int32(foreign, "Order", 12)
        self.write_wide(foreign, "Action", "x")
        for tick in (main.value, embedded.value, self.node_id(foreign), NONE):
            self.assertEqual(self.tick("PlxRegistry_GetTimerMainTickSettings", tick),
                             self.tick("PlxRegistry_GetTimerEmbeddedTickSettings", tick))
        self.assertEqual(self.tick("PlxRegistry_GetTimerMainTickSettings", main.value), (0, 0, {3: "@Main"}))
        self.assertEqual(self.tick("PlxRegistry_GetTimerMainTickSettings", NONE), (43, -9, {}))
        self.assertEqual(self.listed("PlxRegistry_GetTimerMainTickList", ids(timer)), (0, [main.value]))
        self.assertEqual(self.listed("PlxRegistry_GetTimerEmbeddedTickList", ids(timer)), (0, [embedded.value]))
        self.assertEqual(self.listed("PlxRegistry_GetTimerEmbeddedTickList", ids(NONE)), (43, []))

    def test_tick_without_action_fails_in_both_gets(self):
        entry = self.new_entry("/System/CenterPLC/Timer/0000/OnMainTick")
        self.write_int32(entry, "Order", 1)
        for export in ("PlxRegistry_GetTimerMainTickSettings", "PlxRegistry_GetTimerEmbeddedTickSettings"):
            self.assertEqual(self.raises(export, Texts().callback, ids(self.node_id(entry)), p(3),
                                         ctypes.byref(i32()))[:2], MISSING_VALUE)

    def test_tick_set_codes(self):
        timer = self.new_timer()
        for export, unknown in (("PlxRegistry_SetTimerMainTickSettings", 47),
                                ("PlxRegistry_SetTimerEmbeddedTickSettings", 46)):
            self.assertEqual(self.call(export, ids(NONE), ids(NEW), wide("a"), ctypes.byref(i32(0))), 43)
            self.assertEqual(self.call(export, ids(timer), ids(NONE), wide("a"), ctypes.byref(i32(0))), unknown)


class Filters(CenterPlcCase):
    def test_new_filters_numbered_from_the_counter(self):
        first, one = self.new_filter("a")
        second, two = self.new_filter("b")
        self.assertEqual((one, two), (1, 2))
        self.assertEqual(self.read_int64(self.node_of(second), "FilterID"), 2)
        texts, number = Texts(), i64()
        self.assertEqual(self.call("PlxRegistry_GetFilterSettings", texts.callback, ids(first), p(1), p(2),
                                   ctypes.byref(number)), 0)
        self.assertEqual((number.value, texts.decoded(2)), (1, {1: "a", 2: ""}))
        # An update writes the caller's number.
        self.assertEqual(self.call("PlxRegistry_SetFilterSettings", ids(first), wide("a2"), wide("d"),
                                   ctypes.byref(i64(40))), 0)
        self.assertEqual(self.read_int64(self.node_of(first), "FilterID"), 40)

    def test_general_new_entry_id_is_an_unknown_filter(self):
        before = self.xml()
        self.assertEqual(self.call("PlxRegistry_SetFilterSettings", ids(NEW), wide("a"), wide(""),
                                   ctypes.byref(i64(0))), 48)
        self.assertEqual(self.xml(), before)
        self.assertEqual(self.call("PlxRegistry_GetFilterSettings", Texts().callback, ids(NONE), p(1), p(2),
                                   ctypes.byref(i64())), 48)

    def test_filter_actions(self):
        filter_id, _ = self.new_filter()
        self.assertEqual(self.listed("PlxRegistry_GetFilterActionList", ids(filter_id)), (1, []))
        self.assertEqual(self.listed("PlxRegistry_GetFilterActionList", ids(NONE)), (48, []))
        action = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetFilterActionSettings", ids(filter_id), action.ref(), 1 << 36,
                                   wide("Switch")), 0)
        self.assertEqual(self.listed("PlxRegistry_GetFilterActionList", ids(filter_id)), (0, [action.value]))
        texts, number = Texts(), i64()
        self.assertEqual(self.call("PlxRegistry_GetFilterActionSettings", texts.callback, ids(action.value),
                                   ctypes.byref(number), p(6)), 0)
        self.assertEqual((number.value, texts.decoded(2)), (1 << 36, {6: "Switch"}))
        self.assertEqual(self.call("PlxRegistry_SetFilterActionSettings", ids(NONE), ids(NEW), 1, wide("x")), 48)
        self.assertEqual(self.call("PlxRegistry_SetFilterActionSettings", ids(filter_id), ids(NONE), 1, wide("x")),
                         49)

    def test_filter_action_get_of_no_node_gives_48_without_a_call(self):
        texts, number = Texts(), i64(-6)
        self.assertEqual(self.call("PlxRegistry_GetFilterActionSettings", texts.callback, ids(NONE),
                                   ctypes.byref(number), p(6)), 48)
        self.assertEqual((texts.calls, number.value), ([], -6))

    def test_null_texts_refused_before_anything(self):
        before = self.xml()
        for arguments in ((wide(None), wide("")), (wide("a"), wide(None))):
            error = self.raises("PlxRegistry_SetFilterSettings", ids(NEW_FILTER), *arguments, ctypes.byref(i64()))
            self.assertEqual(error[0], INVALID_PARAMETER_CLASS)
        self.assertEqual(self.xml(), before)


class CentralUserAdministration(CenterPlcCase):
    def cua(self):
        texts, managed = Texts(), b(True)
        result = self.call("PlxRegistry_GetCUASettings", texts.callback, ctypes.byref(managed), p(7))
        return result, managed.value, texts.decoded(2)

    def test_missing_node_then_null_address(self):
        self.assertEqual(self.cua(), (52, True, {}))
        self.assertEqual(self.call("PlxRegistry_SetCUASettings", True, None), 0)
        self.assertEqual(self.cua(), (0, True, {7: ""}))
        self.assertEqual(self.call("PlxRegistry_SetCUASettings", False, wide("cua.example:443")), 0)
        self.assertEqual(self.cua(), (0, False, {7: "cua.example:443"}))
        self.assertEqual(self.read_wide(self.node("/System/GlobalSettings/CUA", False), "CUAServerAddress"),
                         "cua.example:443")


if __name__ == "__main__":
    unittest.main()
