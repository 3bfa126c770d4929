#!/usr/bin/env python3
"""libPlxDBI.so's alarm and alarm push record exports through ctypes: alarms
with their event, media channel entries, push targets with default and
alternate connections, and the push connections.

C interface (as in test_plxdbi_event_records; flags are one byte, the
priority one unsigned byte; byte fn(user, first, one past the last)):
  GetAlarmSettings(h, text fn, id, active*, event id out, user, default scene*,
                   user, priority*, user, result)
  SetAlarmSettings(h, id in/out, active, event id, name, default scene, scene,
                   priority, message, result)
  GetAlarmPushConnectionSettings[Ex](h, text fn, byte fn, id, user, user,
                   port*, user, bandwidth*, user id out, disconnect*, timeout*,
                   [crypt*,] result)
  SetAlarmPushConnectionSettings[Ex](h, id in/out, name, address, port,
                   password, length, bandwidth, user id, disconnect, timeout,
                   [crypt,] result)
"""

import ctypes
import unittest

from test_plxdbi_config_tree_exports import NT_INT32, NT_LINK1, NT_LINK2, NT_LINK3, P, b, i32, p, u32, u8
from test_plxdbi_event_records import GuidCallback, NEW_ENTRY, NULL_ID, TEXT, TextCallback, UNKNOWN, \
    EventCase, id_buffer, wide

ByteCallback = ctypes.CFUNCTYPE(None, p, p, p)
R = P(i32)
ALARM_SIGNATURES = {
    "PlxRegistry_GetAlarms": [u32, GuidCallback, p, R],
    "PlxRegistry_GetAlarmSettings": [u32, TextCallback, p, P(u8), p, p, P(u8), p, P(i32), p, R],
    "PlxRegistry_SetAlarmSettings": [u32, p, u8, p, TEXT, u8, TEXT, u8, TEXT, R],
    "PlxRegistry_GetAlarmMediaChannels": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetAlarmMediaChannelSettings": [u32, p, p, P(i32), P(u8), P(u8), P(i32), R],
    "PlxRegistry_SetAlarmMediaChannelSettings": [u32, p, p, p, P(i32), u8, u8, i32, R],
    "PlxRegistry_GetAlarmPushTargets": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetAlarmPushTargetSettings": [u32, TextCallback, p, P(u8), p, R],
    "PlxRegistry_SetAlarmPushTargetSettings": [u32, p, p, u8, TEXT, R],
    "PlxRegistry_GetAlarmPushDefaultConnectionSettings": [u32, p, p, P(i32), R],
    "PlxRegistry_SetAlarmPushDefaultConnectionSettings": [u32, p, p, i32, R],
    "PlxRegistry_GetAlarmPushAlternateConnections": [u32, GuidCallback, p, p, R],
    "PlxRegistry_GetAlarmPushAlternateConnectionSettings": [u32, p, p, P(i32), P(i32), R],
    "PlxRegistry_SetAlarmPushAlternateConnectionSettings": [u32, p, p, p, i32, P(i32), R],
    "PlxRegistry_GetAlarmPushConnections": [u32, GuidCallback, p, R],
    "PlxRegistry_GetAlarmPushConnectionSettings": [u32, TextCallback, ByteCallback, p, p, p, P(i32), p, P(i32), p,
                                                   P(i32), P(i32), R],
    "PlxRegistry_GetAlarmPushConnectionSettingsEx": [u32, TextCallback, ByteCallback, p, p, p, P(i32), p, P(i32),
                                                     p, P(i32), P(i32), P(i32), R],
    "PlxRegistry_SetAlarmPushConnectionSettings": [u32, p, TEXT, TEXT, i32, p, i32, i32, p, i32, i32, R],
    "PlxRegistry_SetAlarmPushConnectionSettingsEx": [u32, p, TEXT, TEXT, i32, p, i32, i32, p, i32, i32, i32, R],
    "PlxRegistry_DeleteResource": [u32, p, R],
}


class AlarmCase(EventCase):
    EXTRA_SIGNATURES = ALARM_SIGNATURES

    def set_alarm(self, alarm=NEW_ENTRY, event=NULL_ID, active=1, name="Alarm", default_scene=0, scene="Scene",
                  priority=3, message="Message"):
        alarm = id_buffer(alarm)
        result = self.call("PlxRegistry_SetAlarmSettings", alarm, active, event, wide(name), default_scene,
                           wide(scene), priority, wide(message))
        return result, alarm.raw

    def get_alarm(self, alarm):
        """(result, active, event id, default scene, priority, texts)."""
        callback, got, users = self.texts(3)
        active, event, default_scene, priority = u8(9), id_buffer(bytes([7]) * 16), u8(9), i32(-9)
        result = self.call("PlxRegistry_GetAlarmSettings", callback, alarm, ctypes.byref(active), event, users[0],
                           ctypes.byref(default_scene), users[1], ctypes.byref(priority), users[2])
        return result, active.value, event.raw, default_scene.value, priority.value, got

    def new_connection(self, user, name="Centre", ex=None, address="host", password=b"pw", connection=NEW_ENTRY):
        connection = id_buffer(connection)
        data = None if password is None else ctypes.create_string_buffer(password, len(password) or 1)
        arguments = [connection, wide(name), wide(address), 14000, data, len(password or b""), 64, user, 2, 30]
        if ex is None:
            result = self.call("PlxRegistry_SetAlarmPushConnectionSettings", *arguments)
        else:
            result = self.call("PlxRegistry_SetAlarmPushConnectionSettingsEx", *arguments, ex)
        return result, connection.raw

    def get_connection(self, connection, ex):
        """(result, numbers, user id, texts, password calls)."""
        callback, got, users = self.texts(3)
        passwords = []
        byte_callback = ByteCallback(lambda user, first, end: passwords.append(
            (user, None if not first else ctypes.string_at(first, end - first))))
        port, bandwidth, disconnect, timeout, crypt = i32(-9), i32(-9), i32(-9), i32(-9), i32(-9)
        user = id_buffer(bytes([7]) * 16)
        arguments = [byte_callback, connection, users[0], users[1], ctypes.byref(port), users[2],
                     ctypes.byref(bandwidth), user, ctypes.byref(disconnect), ctypes.byref(timeout)]
        if ex:
            result = self.call("PlxRegistry_GetAlarmPushConnectionSettingsEx", callback, *arguments,
                               ctypes.byref(crypt))
        else:
            result = self.call("PlxRegistry_GetAlarmPushConnectionSettings", callback, *arguments)
        numbers = (port.value, bandwidth.value, disconnect.value, timeout.value, crypt.value)
        return result, numbers, user.raw, got, passwords


class AlarmSettingsExports(AlarmCase):
    def test_an_alarm_without_active_and_default_scene_reads_false_and_true(self):
        result, alarm = self.set_alarm()
        self.assertEqual(result, 0)
        self.assertEqual(self.path_of(alarm), "/System/Alarms/0000")
        for name in ("Active", "DefaultAlarmScene", "AlarmScene", "AlarmPriority", "AlarmMessage"):
            self.drop(alarm, name)
        self.assertEqual(self.get_alarm(alarm), (0, 0, NULL_ID, 1, 0, {1: "Alarm", 2: "", 3: ""}))

    def test_settings_round_trip_and_a_deleted_event_reads_the_null_id(self):
        event, _ = self.new_event()
        result, alarm = self.set_alarm(event=event, active=1, default_scene=0, priority=200)
        self.assertEqual(result, 0)
        self.assertEqual(self.value_type(alarm, "Event").Type, NT_LINK1)
        self.assertEqual(self.get_alarm(alarm), (0, 1, event, 0, 200, {1: "Alarm", 2: "Scene", 3: "Message"}))
        self.delete(event)
        self.assertTrue(self.has_value(alarm, "Event"), "set link null keeps the value")
        self.assertEqual(self.get_alarm(alarm)[2], NULL_ID)

    def test_the_event_is_the_null_id_or_a_node(self):
        result, alarm = self.set_alarm(event=NULL_ID)
        self.assertEqual(result, 0)
        self.assertEqual(self.value_type(alarm, "Event").Type, NT_LINK1)
        self.assertEqual(self.value_type(alarm, "Event").Value.Node, None)
        nodes = self.node_count()
        for target in (NEW_ENTRY, alarm):
            self.assertEqual(self.set_alarm(alarm=target, event=UNKNOWN, name="Other"), (28, target))
        self.assertEqual(self.node_count(), nodes)
        self.assertEqual(self.get_alarm(alarm)[5][1], "Alarm")
        self.assertEqual(self.set_alarm(alarm=UNKNOWN)[0], 36)
        # Any node will do as the event.
        self.assertEqual(self.set_alarm(alarm=alarm, event=alarm)[0], 0)

    def test_the_priority_is_one_unsigned_byte_stored_as_int32(self):
        for given, stored in ((255, 255), (300, 44), (0, 0)):
            result, alarm = self.set_alarm(priority=given)
            self.assertEqual(result, 0)
            self.assertEqual(self.value_type(alarm, "AlarmPriority").Type, NT_INT32)
            self.assertEqual(self.get_alarm(alarm)[4], stored, given)

    def test_unknown_and_nameless_alarms_and_null_texts(self):
        self.assertEqual(self.get_alarm(UNKNOWN), (36, 9, bytes([7]) * 16, 9, -9, {}))
        _, alarm = self.set_alarm()
        self.drop(alarm, "Name")
        self.assertEqual(self.get_alarm(alarm), (1, 9, bytes([7]) * 16, 9, -9, {}))
        for position in range(3):
            texts = [wide("n"), wide("s"), wide("m")]
            texts[position] = None
            target = id_buffer(NEW_ENTRY)
            self.call_fails("PlxRegistry_SetAlarmSettings", (1, 0), target, 1, NULL_ID, texts[0], 0, texts[1], 1,
                            texts[2])
            self.assertEqual(target.raw, NEW_ENTRY)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarms")[1], [alarm])

    def test_the_alarm_list(self):
        self.assertEqual(self.list_of("PlxRegistry_GetAlarms"), (1, None))
        alarms = [self.set_alarm()[1] for _ in range(3)]
        self.assertEqual(self.list_of("PlxRegistry_GetAlarms"), (0, alarms))


class AlarmMediaChannelExports(AlarmCase):
    def set_channel(self, alarm, target, order=-1, entry=NEW_ENTRY, play_mode=5):
        entry, number = id_buffer(entry), i32(order)
        result = self.call("PlxRegistry_SetAlarmMediaChannelSettings", alarm, entry, target, ctypes.byref(number), 1,
                           0, play_mode)
        return result, entry.raw, number.value

    def get_channel(self, entry):
        target, order, audio, prehistory, mode = id_buffer(bytes([7]) * 16), i32(-9), u8(9), u8(9), i32(-9)
        result = self.call("PlxRegistry_GetAlarmMediaChannelSettings", entry, target, ctypes.byref(order),
                           ctypes.byref(audio), ctypes.byref(prehistory), ctypes.byref(mode))
        return result, target.raw, order.value, audio.value, prehistory.value, mode.value

    def test_entries_of_media_channels_and_of_other_nodes(self):
        _, alarm = self.set_alarm()
        channel = self.entry("/System/MediaChannels")
        contact = self.entry("/System/IO/Inputs")
        result, first, order = self.set_channel(alarm, channel, order=-1)
        self.assertEqual((result, order), (0, 0))
        result, second, order = self.set_channel(alarm, contact, order=-1)
        self.assertEqual((result, order), (0, 1))
        self.assertEqual(self.value_type(first, "MediaChannel").Type, NT_LINK3)
        self.assertEqual(self.get_channel(first), (0, channel, 0, 1, 0, 5))
        self.assertEqual(self.get_channel(second), (14, contact, 1, 1, 0, 5))
        for entry in (first, second):
            self.drop(entry, "PlayMode")
        self.assertEqual(self.get_channel(first)[5], 1)
        self.assertEqual(self.get_channel(second), (14, contact, 1, 1, 0, 0))
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmMediaChannels", alarm)[1], [first, second])
        self.set_channel(alarm, channel, order=-3, entry=second)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmMediaChannels", alarm)[1], [second, first])

    def test_codes(self):
        _, alarm = self.set_alarm()
        channel = self.entry("/System/MediaChannels")
        for target in (NULL_ID, UNKNOWN):
            self.assertEqual(self.set_channel(alarm, target), (14, NEW_ENTRY, -1))
        self.assertEqual(self.set_channel(UNKNOWN, channel)[0], 36)
        self.assertEqual(self.set_channel(alarm, channel, entry=UNKNOWN)[0], 37)
        self.assertEqual(self.get_channel(UNKNOWN)[0], 37)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmMediaChannels", alarm)[0], 1)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmMediaChannels", UNKNOWN)[0], 36)
        _, entry, _ = self.set_channel(alarm, channel)
        untouched = (1, bytes([7]) * 16, -9, 9, 9, -9)
        self.drop(entry, "Order")
        self.assertEqual(self.get_channel(entry), untouched)
        _, entry, _ = self.set_channel(alarm, channel)
        self.link(entry, "MediaChannel", None, 3)
        self.assertEqual(self.get_channel(entry), untouched, "an empty link")
        # The media channel deleted: integrity 3 takes the entries that link to it along.
        self.delete(channel)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmMediaChannels", alarm), (0, [entry]))


class AlarmPushExports(AlarmCase):
    def setUp(self):
        super().setUp()
        self.user = self.entry("/System/UserList")
        _, self.alarm = self.set_alarm()

    def new_target(self, name="Target", active=1, target=NEW_ENTRY):
        target = id_buffer(target)
        result = self.call("PlxRegistry_SetAlarmPushTargetSettings", self.alarm, target, active, wide(name))
        return result, target.raw

    def get_target(self, target):
        callback, got, users = self.texts(1)
        active = u8(9)
        result = self.call("PlxRegistry_GetAlarmPushTargetSettings", callback, target, ctypes.byref(active), users[0])
        return result, active.value, got

    def default_of(self, target):
        connection, retries = id_buffer(bytes([7]) * 16), i32(-9)
        result = self.call("PlxRegistry_GetAlarmPushDefaultConnectionSettings", target, connection,
                           ctypes.byref(retries))
        return result, connection.raw, retries.value

    def set_alternate(self, target, connection, order=-1, alternate=NEW_ENTRY, retries=4):
        alternate, number = id_buffer(alternate), i32(order)
        result = self.call("PlxRegistry_SetAlarmPushAlternateConnectionSettings", target, alternate, connection,
                           retries, ctypes.byref(number))
        return result, alternate.raw, number.value

    def alternate_of(self, alternate):
        connection, retries, order = id_buffer(bytes([7]) * 16), i32(-9), i32(-9)
        result = self.call("PlxRegistry_GetAlarmPushAlternateConnectionSettings", alternate, connection,
                           ctypes.byref(retries), ctypes.byref(order))
        return result, connection.raw, retries.value, order.value

    def test_push_targets(self):
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushTargets", self.alarm)[0], 1)
        result, target = self.new_target()
        self.assertEqual(result, 0)
        self.assertEqual(self.get_target(target), (0, 1, {1: "Target"}))
        # A null name is not written: the stored one stays.
        self.assertEqual(self.new_target(name=None, active=0, target=target), (0, target))
        self.assertEqual(self.get_target(target), (0, 0, {1: "Target"}))
        self.drop(target, "Active")
        self.assertEqual(self.get_target(target)[1], 1)
        _, other = self.new_target(name=None)
        self.assertEqual(self.get_target(other), (1, 9, {}))
        self.assertEqual(self.get_target(UNKNOWN), (1, 9, {}))
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushTargets", self.alarm), (0, [target, other]))
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushTargets", UNKNOWN)[0], 1)
        self.assertEqual(self.new_target(target=UNKNOWN)[0], 1)
        self.alarm = UNKNOWN
        self.assertEqual(self.new_target(), (36, NEW_ENTRY))

    def test_default_connection_keeps_its_link_for_any_other_id_and_always_writes_retries(self):
        _, target = self.new_target()
        self.assertEqual(self.default_of(target), (1, bytes([7]) * 16, -9))
        _, connection = self.new_connection(self.user)
        self.assertEqual(self.call("PlxRegistry_SetAlarmPushDefaultConnectionSettings", target, connection, 5), 0)
        default = self.node_id(self.get_node((self.path_of(target) + "/Default").encode()))
        self.assertEqual(self.value_type(default, "Connection").Type, NT_LINK1)
        self.assertEqual(self.default_of(target), (0, connection, 5))
        for other in (NULL_ID, UNKNOWN, self.user):
            self.assertEqual(self.call("PlxRegistry_SetAlarmPushDefaultConnectionSettings", target, other, 6), 0)
            self.assertEqual(self.default_of(target), (0, connection, 6))
        self.drop(default, "Retries")
        self.drop(default, "Connection")
        self.assertEqual(self.default_of(target), (0, NULL_ID, 3))
        self.assertEqual(self.call("PlxRegistry_SetAlarmPushDefaultConnectionSettings", UNKNOWN, connection, 5), 1)

    def test_alternates_by_order_with_strict_codes(self):
        _, target = self.new_target()
        _, connection = self.new_connection(self.user)
        result, first, order = self.set_alternate(target, connection)
        self.assertEqual((result, order), (0, 0))
        self.assertEqual(self.value_type(first, "Connection").Type, NT_LINK3)
        self.assertEqual(self.alternate_of(first), (0, connection, 4, 0))
        # Another id leaves "Connection" out; the read then needs it.
        result, second, order = self.set_alternate(target, NULL_ID)
        self.assertEqual((result, order), (0, 1))
        self.assertFalse(self.has_value(second, "Connection"))
        self.call_fails("PlxRegistry_GetAlarmPushAlternateConnectionSettings", (6, 12), second,
                        id_buffer(bytes(16)), ctypes.byref(i32()), ctypes.byref(i32()))
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushAlternateConnections", target)[1], [first, second])
        self.drop(first, "Order")
        self.assertEqual(self.alternate_of(first), (1, bytes([7]) * 16, -9, -9))
        for code_case in ((UNKNOWN, NEW_ENTRY), (target, UNKNOWN)):
            self.assertEqual(self.set_alternate(code_case[0], connection, alternate=code_case[1])[0], 1)
        self.assertEqual(self.alternate_of(UNKNOWN)[0], 1)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushAlternateConnections", UNKNOWN)[0], 1)

    def test_deleting_a_connection_removes_its_alternates_and_nulls_the_default(self):
        _, target = self.new_target()
        _, connection = self.new_connection(self.user)
        _, spare = self.new_connection(self.user, name="Spare")
        self.call("PlxRegistry_SetAlarmPushDefaultConnectionSettings", target, connection, 2)
        _, gone, _ = self.set_alternate(target, connection)
        _, kept, _ = self.set_alternate(target, spare)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushConnections"), (0, [connection, spare]))
        result = i32(-1)
        self.ok(self.lib.PlxRegistry_DeleteResource(self.registry.value, connection, ctypes.byref(result)))
        self.assertEqual(result.value, 0)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushAlternateConnections", target)[1], [kept])
        self.assertEqual(self.default_of(target), (0, NULL_ID, 2))
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushConnections"), (0, [spare]))
        self.assertEqual(self.alternate_of(gone)[0], 1)


class PushConnectionExports(AlarmCase):
    def setUp(self):
        super().setUp()
        self.user = self.entry("/System/UserList")

    def test_settings_round_trip_with_the_password_and_the_texts_last(self):
        secret = bytes([0, 0xFF, 0x80, 0x41])
        result, connection = self.new_connection(self.user, ex=3, password=secret, address="10.1.2.3")
        self.assertEqual(result, 0)
        self.assertEqual(self.path_of(connection), "/System/AlarmPushConnections/0000")
        self.assertEqual(self.value_type(connection, "UserAccount").Type, NT_LINK2)
        got = self.get_connection(connection, ex=True)
        self.assertEqual(got, (0, (14000, 64, 2, 30, 3), self.user, {1: "Centre", 2: "10.1.2.3"}, [(3, secret)]))

    def test_without_password_the_byte_function_is_not_called_and_defaults_apply(self):
        connection = self.entry("/System/AlarmPushConnections")
        self.write_wide(connection, "Name", "Bare")
        self.assertEqual(self.get_connection(connection, ex=True),
                         (0, (13020, 0, 1, 120, 0), NULL_ID, {1: "Bare", 2: ""}, []))
        # Address and password given as null are not written.
        _, named = self.new_connection(self.user, password=None, address=None)
        self.assertFalse(self.has_value(named, "Password"))
        self.assertFalse(self.has_value(named, "Address"))
        self.assertEqual(self.get_connection(named, ex=False)[4], [])

    def test_the_plain_set_writes_crypt_algorithm_0_and_the_plain_get_never_reads_it(self):
        _, connection = self.new_connection(self.user, ex=2)
        self.assertEqual(self.get_connection(connection, ex=True)[1][4], 2)
        self.assertEqual(self.new_connection(self.user, connection=connection), (0, connection))
        self.assertEqual(self.get_connection(connection, ex=True)[1][4], 0)
        self.write_wide(connection, "CryptAlgorithm", "AES")
        self.assertEqual(self.get_connection(connection, ex=False)[1][4], -9)
        callback, _, users = self.texts(3)
        outs = [ctypes.byref(i32()) for _ in range(5)]
        self.call_fails("PlxRegistry_GetAlarmPushConnectionSettingsEx", (6, 5), callback, ByteCallback(), connection,
                        users[0], users[1], outs[0], users[2], outs[1], id_buffer(bytes(16)), outs[2], outs[3],
                        outs[4])

    def test_an_unknown_user_account_gives_5_before_any_entry_is_made(self):
        for connection in (NEW_ENTRY, UNKNOWN):
            for user in (UNKNOWN, NULL_ID):
                self.assertEqual(self.new_connection(user, connection=connection), (5, connection))
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushConnections"), (1, None))
        self.assertEqual(self.new_connection(self.user, connection=UNKNOWN)[0], 1)
        self.assertEqual(self.get_connection(UNKNOWN, ex=False)[0], 1)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushConnections"), (1, None))

    def test_a_null_name_is_refused(self):
        connection = id_buffer(NEW_ENTRY)
        self.call_fails("PlxRegistry_SetAlarmPushConnectionSettings", (1, 0), connection, None, wide("a"), 1, None, 0,
                        0, self.user, 0, 0)
        self.assertEqual(connection.raw, NEW_ENTRY)
        self.assertEqual(self.list_of("PlxRegistry_GetAlarmPushConnections"), (1, None))


if __name__ == "__main__":
    unittest.main()
