#!/usr/bin/env python3
"""The time scheduler of the real server end to end, with the dispatcher test's
operators A, B and device client D (cameras 1-4 as local 11-14, monitors 1-4 as
local 21-24): a monitor cycle switches its enabled cameras in turn, one every
cycle time, steps on CameraCycleNext and ends on CameraCycleStop; a cycle with
cycle time 0 does nothing; mapping-rule follow-ups with a delay arrive after
their delay; a time range that covers all time is announced within a second of
the setup that brings it.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, CMD_TAVIACTIVITY, check, Client, encode_message, log_in,  # noqa: E402
                            node, run_server, timely, user_entry, v_bool, v_int, v_int64, v_text, write_setup)
from netns import run_isolated  # noqa: E402
from test_dispatcher import (A, B, D, DEFAULT_DIGEST, DEVICE_BACK, DEVICE_PORT, DEVICE_PORT_RIGHT,  # noqa: E402
                             DIRECT_ACTIONS, MATRIX, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, camera,
                             custom, monitor, of)

CUSTOM_ACTION, CROSS_SWITCH, TIME_RANGE_STARTED = 401, 100, 300
CYCLE_STOP, CYCLE_START, CYCLE_NEXT = 306, 308, 382
SETUP_CHANGED = 4112
KIND_ACTION = 1
TOLERANCE = 0.060
WEEKDAYS = ("Sunday", "Monday", "Tuesday", "Wednesay", "Thursday", "Friday", "Saturday")


def cycle(number, cycle_time, cameras):
    entries = [node(str(n), [v_int("VideoInputID", cam), v_bool("Enabled", enabled)])
               for n, (cam, enabled) in enumerate(cameras, 1)]
    return node(str(number), [v_int("CycleID", number), v_text("Name", "Cycle %d" % number),
                              v_text("Description", ""), v_int("CycleTime", cycle_time), v_bool("Enabled", True),
                              node("CameraList", entries)])


def custom_template(name, value, text, delay, children=()):
    return node(name, [v_int("@@", CUSTOM_ACTION), v_int("@!", delay), v_text("@", ""),
                       v_int("CustomInt", value), v_bool(".CustomInt", True),
                       v_text("CustomText", text), v_bool(".CustomText", True), *children])


def mapping_rules():
    """CustomAction(1, "a") triggers (2, "b") after 1500 ms, (3, "c") after 200, (4, "d") after 100."""
    follow_ups = node("Rules", [custom_template("1", 2, "b", 1500), custom_template("2", 3, "c", 200),
                                custom_template("3", 4, "d", 100)])
    return node("MappingRules", [custom_template("1", 1, "a", 0, [follow_ups])])


def all_time_range():
    entries = [v_int64("TimeRangeID", 5), v_int64("Order", 1), v_text("Name", "Always"), v_bool("AutoName", False),
               *[v_bool(day, True) for day in WEEKDAYS], v_bool("ExceptHolidays", False),
               v_bool("AllHolidays", False), v_bool("ExceptVacations", False), v_bool("AllVacations", False),
               v_bool("WholeDay", True)]
    ranges = node("Timeranges", [node("5", entries), v_int64("NextTimeRangeID", 6)])
    return node("TIMERANGES", [ranges])


def setup_stream(with_time_range):
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    clients = node("Clients", [node("TaviIO", [client])])
    cycles = node("Cycles", [cycle(7, 1000, [(1, True), (2, True), (3, False)]), cycle(8, 0, [(1, True)])])
    ressources = node("Ressources", [cycles] + ([all_time_range()] if with_time_range else []))
    return node("Halcyra Parameters", [users, clients, ressources, mapping_rules()])


def switches(client, count, seconds):
    """The @CrossSwitch activities of the device, until count of them arrived."""
    got = client.messages(seconds, lambda got: len(of(got, CMD_TAVIACTIVITY, CROSS_SWITCH)) >= count)
    return of(got, CMD_TAVIACTIVITY, CROSS_SWITCH)


def stop_cycle(a, b, d):
    """Stops cycle 1; returns once the dispatcher has taken the stop (B sees it)
    and the switches already on their way to D have arrived."""
    b.messages(0.1)
    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CYCLE_STOP, [("i", 1)]))
    b.messages(10, lambda got: of(got, CMD_TAVIACTION, CYCLE_STOP))
    d.messages(0.3)


def monitor_cycle(server, a, b, d):
    for attempt in range(3):
        # Stamped before the send: a late stamp would make a step look early.
        sent = time.monotonic()
        a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CYCLE_START, [("i", 1), ("i", 7), ("s", "")]))
        got = switches(d, 3, 10)
        # A loaded machine may hold this script back beyond the half second:
        # the cycle is started again.
        if not got or got[0].arrived - sent < 0.5 or attempt == 2:
            break
        print("     first switch %.0f ms after the start, started again" % ((got[0].arrived - sent) * 1000))
        stop_cycle(a, b, d)
    cameras = [m.params("iii") for m in got]
    check(cameras[:3] == [[11, 21, 0], [12, 21, 0], [11, 21, 0]],
          "CameraCycleStart(1, 7): D receives @CrossSwitch(11, 21, 0), (12, 21, 0), then 11 again (%r)" % cameras)
    if len(got) >= 3:
        check(got[0].arrived - sent < 0.5, "the first switch comes at once")
        steps = [m.arrived for m in got[:3]]

        def cycle_steps():
            # Step n comes n cycle times after the start, which follows A's send:
            # the lower bound counts from the send, so a late first switch cannot
            # make the next one look early. A late try is followed by two more steps.
            window = range(len(steps) - 2, len(steps))
            print("     steps %s ms apart" % [round((steps[n] - steps[n - 1]) * 1000) for n in window])
            result = (all(steps[n] - sent >= n - 0.005 for n in range(1, len(steps))),
                      all(steps[n] - steps[n - 1] <= 1.0 + TOLERANCE for n in window))
            if not result[1]:
                steps.extend(m.arrived for m in switches(d, 2, 5))
            return result

        never_early, in_time = timely(cycle_steps)
        check(never_early and in_time, "one step per cycle time, never early, within 60 ms")
    at_b = [m.params("iii") for m in of(b.messages(2, lambda got: len(of(got, CMD_TAVIACTION, CROSS_SWITCH)) >= 2),
                                        CMD_TAVIACTION, CROSS_SWITCH)]
    check([1, 1, 0] in at_b and [2, 1, 0] in at_b, "the operators see CrossSwitch(1, 1, 0) and (2, 1, 0)")

    def next_step():
        d.messages(0.3)
        stepped = time.monotonic()
        a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CYCLE_NEXT, [("i", 1)]))
        got = switches(d, 2, 5)
        if not check(len(got) >= 2, "CameraCycleNext switches, and the cycle goes on"):
            return True, True
        print("     next after %.0f ms, then %.0f ms" % ((got[0].arrived - stepped) * 1000,
                                                         (got[1].arrived - got[0].arrived) * 1000))
        check(got[0].arrived - stepped < 0.5, "CameraCycleNext switches at once")
        return got[1].arrived - stepped >= 1.0 - 0.005, got[1].arrived - got[0].arrived <= 1.0 + TOLERANCE

    never_early, in_time = timely(next_step)
    check(never_early and in_time, "the next automatic step a full cycle later")

    stop_cycle(a, b, d)
    check(not switches(d, 1, 2.5), "after CameraCycleStop nothing comes")

    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CYCLE_START, [("i", 2), ("i", 8), ("s", "")]))
    check(server.wait_for(b"cycle 8 not started on 2, its dwell time is 0 ms", 10),
          "a cycle with cycle time 0 logs one line")
    check(not switches(d, 1, 1.5), "and switches nothing")
    check(server.text().count(b"cycle 8 not started") == 1, "the line comes once")


def delayed_follow_ups(a, b):
    def follow_ups():
        b.messages(0.3)
        sent = time.monotonic()
        a.send_message(CMD_TAVIACTION, custom(1, "a"))
        got = of(b.messages(5, lambda got: len(of(got, CMD_TAVIACTION, CUSTOM_ACTION)) >= 4),
                 CMD_TAVIACTION, CUSTOM_ACTION)
        texts = {m.params("is")[1]: m for m in got}
        if not check(all(t in texts for t in "abcd"), "B receives a and the follow-ups d, c, b (%r)" % sorted(texts)):
            return True, True
        base = texts["a"].arrived
        after = {t: texts[t].arrived - base for t in "bcd"}
        print("     d %.0f ms, c %.0f ms, b %.0f ms after a" % (after["d"] * 1000, after["c"] * 1000, after["b"] * 1000))
        check(after["d"] < after["c"] < after["b"], "the template with delay 100 arrives before both")
        # The delays count from a moment after A's send: the lower bounds count from the send.
        return (texts["c"].arrived - sent >= 0.2 - 0.005 and texts["b"].arrived - sent >= 1.5 - 0.005,
                after["c"] <= 0.2 + TOLERANCE and after["b"] <= 1.5 + TOLERANCE)

    never_early, in_time = timely(follow_ups)
    check(never_early and in_time, "c 200 ms and b 1500 ms after a (never earlier, within 60 ms)")


def range_id(message):
    message.at = 0
    return message.params("qs")[0]


def time_range(setup, a):
    a.messages(0.3)
    check(write_setup(setup.conn, setup_stream(True)) == 0, "a setup with time range 5 covering all time written")
    # Counted from the notice that the new setup is in force: on a loaded
    # machine putting it in force may take longer than the second.
    got = a.messages(10, lambda got: any(command == SETUP_CHANGED for command, _h, _m in got))
    in_force = time.monotonic()
    check(any(command == SETUP_CHANGED for command, _h, _m in got), "A is told of the new setup")
    started = [m for m in of(got, CMD_TAVIACTION, TIME_RANGE_STARTED) if range_id(m) == 5]
    if not started:
        got = a.messages(5, lambda got: any(range_id(m) == 5 for m in of(got, CMD_TAVIACTION, TIME_RANGE_STARTED)))
        started = [m for m in of(got, CMD_TAVIACTION, TIME_RANGE_STARTED) if range_id(m) == 5]
    check(bool(started) and started[0].arrived - in_force < 1.0,
          "TimeRangeStarted with id 5 within 1 s of the new setup (%r)" %
          ([round(m.arrived - in_force, 3) for m in started],))


def scenario(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream(False)) == 0, "setup with the cycles and mapping rules written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")
    monitor_cycle(server, a, b, d)
    delayed_follow_ups(a, b)
    time_range(setup, a)
    for client in (a, b, d, setup):
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
