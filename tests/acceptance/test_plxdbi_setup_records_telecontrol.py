#!/usr/bin/env python3
"""libPlxDBI.so's telecontrol client and blocking filter record exports through
ctypes: clients, COM ports with their defaults, network COM ports on IP devices,
the cameras of a port and the media channel a camera shows, blocking filters and
their three action lists.

C interface (after the registry handle; int32* result last):
  GetTCClients(guidcb, user) / GetBlockingFilters(guidcb, user)
  Get/SetTCClientSettings: (strcbW, id, bool* active, user name, user descr) /
      (id in/out, bool active, name, descr)
  GetTCClientCOMPorts(guidcb, client, user), GetTCClientCOMPortChannels(guidcb, port, user)
  GetTCClientCOMPortSettings(strcbW, port, bool* active, int32* port number, baud,
      data bits, parity, stop bits, protocol, bool* hw, bool* sw, user descr)
  SetTCClientCOMPortSettings(client, port in/out, active, int32 x7, bool hw, bool sw, descr)
  Get/SetTCClientNetworkCOMPort(port, device id out / device id)
  GetTCClientCOMPortChannelSettings(camera, media channel out, int32* local id)
  SetTCClientCOMPortChannelSettings(port, camera in/out, media channel, int32 local id)
  GetBlockingFilterSettings(strcbW, id, bool* initially active, int32* order, user name)
  SetBlockingFilterSettings(id in/out, bool, int32* order in/out, name)
  GetBlockingFilter{ActivateByList,DeactivateByList,FilterActions}(guidcb, filter, user)
  GetBlockingFilterActionSettings(strcbW, entry, int32* type, int32* order, user)
  SetBlockingFilter{ActivateBy,DeactivateBy,FilterAction}Settings(filter, entry in/out,
      int32 type, int32* order in/out, value)
"""

import ctypes
import unittest

from setup_records_case import (GuidCallback, ID, INVALID_PARAMETER_CLASS, MISSING_VALUE, NEW, NONE, P,
                                RecordsCase, StringCallback, Texts, USER, Id, b, i32, ids, p, wide)

I32 = P(i32)
BOOL = P(b)
SIGNATURES = {
    "PlxRegistry_GetTCClients": [GuidCallback, p, I32],
    "PlxRegistry_GetTCClientSettings": [StringCallback, ID, BOOL, p, p, I32],
    "PlxRegistry_SetTCClientSettings": [ID, b, p, p, I32],
    "PlxRegistry_GetTCClientCOMPorts": [GuidCallback, ID, p, I32],
    "PlxRegistry_GetTCClientCOMPortSettings": [StringCallback, ID, BOOL, I32, I32, I32, I32, I32, I32, BOOL, BOOL, p,
                                               I32],
    "PlxRegistry_SetTCClientCOMPortSettings": [ID, ID, b, i32, i32, i32, i32, i32, i32, b, b, p, I32],
    "PlxRegistry_GetTCClientNetworkCOMPort": [ID, ID, I32],
    "PlxRegistry_SetTCClientNetworkCOMPort": [ID, ID, I32],
    "PlxRegistry_GetTCClientCOMPortChannels": [GuidCallback, ID, p, I32],
    "PlxRegistry_GetTCClientCOMPortChannelSettings": [ID, ID, I32, I32],
    "PlxRegistry_SetTCClientCOMPortChannelSettings": [ID, ID, ID, i32, I32],
    "PlxRegistry_GetBlockingFilters": [GuidCallback, p, I32],
    "PlxRegistry_GetBlockingFilterSettings": [StringCallback, ID, BOOL, I32, p, I32],
    "PlxRegistry_SetBlockingFilterSettings": [ID, b, I32, p, I32],
    "PlxRegistry_GetBlockingFilterActivateByList": [GuidCallback, ID, p, I32],
    "PlxRegistry_GetBlockingFilterDeactivateByList": [GuidCallback, ID, p, I32],
    "PlxRegistry_GetBlockingFilterFilterActions": [GuidCallback, ID, p, I32],
    "PlxRegistry_GetBlockingFilterActionSettings": [StringCallback, ID, I32, I32, p, I32],
    "PlxRegistry_SetBlockingFilterActivateBySettings": [ID, ID, i32, I32, p, I32],
    "PlxRegistry_SetBlockingFilterDeactivateBySettings": [ID, ID, i32, I32, p, I32],
    "PlxRegistry_SetBlockingFilterFilterActionSettings": [ID, ID, i32, I32, p, I32],
}
LINK_SET_NULL, LINK_DELETE_NODE = 15, 17
CLIENTS = "/Software/Clients/Telecontrol"


class TelecontrolCase(RecordsCase):
    SIGNATURES = SIGNATURES

    def new_client(self, name="Desk"):
        client = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTCClientSettings", client.ref(), True, wide(name), wide("")), 0)
        return client.value

    def new_port(self, client, number=1):
        port = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortSettings", ids(client), port.ref(), True, number,
                                   9600, 8, 0, 1, 3, False, False, wide("P")), 0)
        return port.value

    def new_device(self, subtype="pixovanedevice", channels=2):
        """A hardware module with its module channels (each with an "id")."""
        module = self.new_entry("/Hardware/HardwareModules")
        self.write_string(module, "subtype", subtype)
        list_node = self.sub(module, "modulechannels")
        created = []
        for index in range(channels):
            channel = self.sub(list_node, "%04d" % index)
            self.write_int32(channel, "id", index)
            created.append(channel)
        return self.node_id(module), created

    def new_media_channel(self, number, hardware_channel=None):
        channel = self.new_entry("/System/MediaChannels")
        self.write_int32(channel, "GlobalNumber", number)
        if hardware_channel is not None:
            self.link(channel, "HardwareChannel", hardware_channel, 16)
        return self.node_id(channel)

    def new_camera(self, port, media_channel=NONE, local_id=1):
        camera = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(port), camera.ref(),
                                   ids(media_channel), local_id), 0)
        return camera.value

    def camera_channel(self, camera):
        channel, local_id = Id(NEW), i32(-1)
        result = self.call("PlxRegistry_GetTCClientCOMPortChannelSettings", ids(camera), channel.ref(),
                           ctypes.byref(local_id))
        return result, channel.value, local_id.value


class Clients(TelecontrolCase):
    def test_client_settings_round_trip_and_defaults(self):
        texts = Texts()
        active = b(False)
        self.assertEqual(self.listed("PlxRegistry_GetTCClients"), (1, []))
        client = self.new_client("Desk")
        self.assertEqual(self.node_of(client), self.node(CLIENTS + "/0000", False))
        self.assertEqual(self.listed("PlxRegistry_GetTCClients"), (0, [client]))
        self.assertEqual(self.call("PlxRegistry_GetTCClientSettings", texts.callback, ids(client),
                                   ctypes.byref(active), p(1), p(2)), 0)
        self.assertTrue(active.value)
        self.assertEqual(texts.decoded(2), {1: "Desk", 2: ""})
        # Defaults of a bare client with only its name.
        bare = self.new_entry(CLIENTS)
        self.write_wide(bare, "Name", "Bare")
        active.value = False
        texts = Texts()
        self.assertEqual(self.call("PlxRegistry_GetTCClientSettings", texts.callback, ids(self.node_id(bare)),
                                   ctypes.byref(active), p(1), p(2)), 0)
        self.assertTrue(active.value)
        self.assertEqual(texts.decoded(2), {1: "Bare", 2: ""})

    def test_client_without_name_or_unknown_gives_1_without_calls(self):
        texts = Texts()
        active = b(False)
        nameless = self.node_id(self.new_entry(CLIENTS))
        for client in (nameless, NONE):
            self.assertEqual(self.call("PlxRegistry_GetTCClientSettings", texts.callback, ids(client),
                                       ctypes.byref(active), p(1), p(2)), 1)
        self.assertEqual(texts.calls, [])
        self.assertFalse(active.value)
        self.assertEqual(self.call("PlxRegistry_SetTCClientSettings", ids(NONE), True, wide("x"), wide("")), 1)

    def test_null_name_is_refused_before_anything(self):
        before = self.xml()
        error = self.raises("PlxRegistry_SetTCClientSettings", ids(NEW), True, None, wide(""))
        self.assertEqual(error[0], INVALID_PARAMETER_CLASS)
        self.assertEqual(self.xml(), before)


class ComPorts(TelecontrolCase):
    def port_settings(self, port):
        texts = Texts()
        outs = [b(False)] + [i32(-1) for _ in range(6)] + [b(True), b(True)]
        result = self.call("PlxRegistry_GetTCClientCOMPortSettings", texts.callback, ids(port),
                           *[ctypes.byref(out) for out in outs], p(1))
        return result, [out.value for out in outs], texts.decoded(2)

    def test_port_with_only_number_and_protocol_reads_defaults(self):
        client = self.new_client()
        ports = self.sub(self.node_of(client), "Ports")
        port = self.sub(ports, "0000")
        self.write_int32(port, "SerPortNumber", 4)
        self.write_int32(port, "Protocol", 2)
        result, values, texts = self.port_settings(self.node_id(port))
        self.assertEqual(result, 0)
        # active, number, baud, data bits, parity, stop bits, protocol, hw, sw
        self.assertEqual(values, [True, 4, 1200, 7, 4, 0, 2, False, False])
        self.assertEqual(texts, {1: ""})

    def test_port_without_number_or_protocol_gives_1(self):
        client = self.new_client()
        ports = self.sub(self.node_of(client), "Ports")
        cases = [("SerPortNumber",), ("Protocol",), ()]
        for names in cases:
            port = self.new_entry(self.path_of(ports))
            for name in names:
                self.write_int32(port, name, 1)
            result, values, texts = self.port_settings(self.node_id(port))
            self.assertEqual((result, texts), (1, {}), names)
            self.assertEqual(values[1], -1)
        self.assertEqual(self.port_settings(NONE)[0], 1)

    def path_of(self, node):
        got = []
        callback = StringCallback(lambda user, data, count: got.append(ctypes.string_at(data, count)))
        self.assertTrue(self.lib.PlxRegNode_PathName(node, False, callback, USER))
        return got[0].decode()

    def test_set_writes_every_value_and_reads_back(self):
        client = self.new_client()
        port = Id(NEW)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortSettings", ids(client), port.ref(), False, 3,
                                   19200, 8, 2, 1, 11, True, False, wide("Desk port")), 0)
        self.assertEqual(self.node_of(port.value), self.node_of_path(client, "Ports/0000"))
        result, values, texts = self.port_settings(port.value)
        self.assertEqual(values, [False, 3, 19200, 8, 2, 1, 11, True, False])
        self.assertEqual(texts, {1: "Desk port"})
        # Unknown client for a new port, unknown port.
        for client_id, port_id in ((NONE, NEW), (client, NONE)):
            self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortSettings", ids(client_id), ids(port_id), True,
                                       1, 1, 1, 1, 1, 1, False, False, wide("")), 1)

    def node_of_path(self, record, relative):
        return self.node(self.path_of(self.node_of(record)) + "/" + relative, False)

    def test_ports_listed_by_number_without_number_skipped(self):
        client = self.new_client()
        third = self.new_port(client, 9)
        first = self.new_port(client, 2)
        second = self.new_port(client, 5)
        unnumbered = self.new_entry(self.path_of(self.node_of(client)) + "/Ports")
        self.write_int32(unnumbered, "Protocol", 1)
        self.assertEqual(self.listed("PlxRegistry_GetTCClientCOMPorts", ids(client)), (0, [first, second, third]))
        self.assertEqual(self.listed("PlxRegistry_GetTCClientCOMPorts", ids(NONE)), (1, []))
        bare = self.new_client("bare")
        self.assertEqual(self.listed("PlxRegistry_GetTCClientCOMPorts", ids(bare)), (1, []))


class NetworkComPorts(TelecontrolCase):
    def network_port(self, port):
        device = Id(NEW)
        result = self.call("PlxRegistry_GetTCClientNetworkCOMPort", ids(port), device.ref())
        return result, device.value

    def test_device_subtype_must_match_exactly(self):
        port = self.new_port(self.new_client())
        for subtype in ("PixovaneDevice", "pixovanedevice ", "pixovane"):
            device, _ = self.new_device(subtype)
            self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(device)), 11, subtype)
        no_subtype = self.node_id(self.new_entry("/Hardware/HardwareModules"))
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(no_subtype)), 11)
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(NEW)), 11)
        self.assertFalse(self.has_value(self.node_of(port), "HardwareModule"))
        device, _ = self.new_device()
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(device)), 0)
        self.assertEqual(self.value_type(self.node_of(port), "HardwareModule"), LINK_SET_NULL)
        self.assertEqual(self.network_port(port), (0, device))
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(NONE), ids(device)), 1)

    def test_null_id_stores_an_empty_link(self):
        port = self.new_port(self.new_client())
        self.assertEqual(self.network_port(port), (1, NEW))
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(NONE)), 0)
        self.assertEqual(self.value_type(self.node_of(port), "HardwareModule"), LINK_SET_NULL)
        self.assertEqual(self.network_port(port), (0, NONE))

    def test_link_to_other_device_reads_1_and_no_link_raises_cast(self):
        port = self.new_port(self.new_client())
        device, _ = self.new_device("other")
        self.link(self.node_of(port), "HardwareModule", self.node_of(device), 15)
        self.assertEqual(self.network_port(port), (1, NEW))
        self.write_int32(self.node_of(port), "HardwareModule", 3)
        self.assertEqual(self.raises("PlxRegistry_GetTCClientNetworkCOMPort", ids(port), ids(NEW))[:2],
                         (6, 5))


class Cameras(TelecontrolCase):
    def test_camera_reads_stored_channel_and_local_id(self):
        port = self.new_port(self.new_client())
        channel = self.new_media_channel(1)
        camera = self.new_camera(port, channel, 7)
        self.assertEqual(self.value_type(self.node_of(camera), "MediaChannel"), LINK_DELETE_NODE)
        self.assertEqual(self.camera_channel(camera), (0, channel, 7))
        lonely = self.node_id(self.new_entry("/Lonely"))
        self.assertEqual(self.camera_channel(lonely), (1, NEW, -1))
        self.assertEqual(self.camera_channel(NONE), (1, NEW, -1))

    def test_camera_of_network_port_derives_its_channel(self):
        client = self.new_client()
        device, module_channels = self.new_device()
        other, other_channels = self.new_device()
        # By "GlobalNumber": 5 feeds another device, 12 and 20 the second
        # module channel; 3 the first module channel of the other device.
        self.new_media_channel(20, module_channels[1])
        self.new_media_channel(5, other_channels[0])
        twelve = self.new_media_channel(12, module_channels[1])
        self.new_media_channel(3, other_channels[1])
        port = self.new_port(client)
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(device)), 0)
        camera = self.new_camera(port, NONE, 4)
        self.assertEqual(self.camera_channel(camera), (0, twelve, 4))
        # The first module channel wins over the second.
        first = self.new_media_channel(30, module_channels[0])
        self.assertEqual(self.camera_channel(camera), (0, first, 4))

    def test_camera_without_channel_on_port_without_module_fails(self):
        port = self.new_port(self.new_client())
        camera = self.new_camera(port, NONE, 2)
        self.assertEqual(self.raises("PlxRegistry_GetTCClientCOMPortChannelSettings", ids(camera), ids(NEW),
                                     ctypes.byref(i32()))[:2], MISSING_VALUE)
        # An empty module link derives nothing.
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(port), ids(NONE)), 0)
        self.assertEqual(self.camera_channel(camera), (0, NONE, 2))

    def test_channel_written_removed_or_kept_by_port_kind(self):
        client = self.new_client()
        channel = self.new_media_channel(1)
        ordinary = self.new_port(client, 1)
        network = self.new_port(client, 2)
        device, _ = self.new_device()
        self.assertEqual(self.call("PlxRegistry_SetTCClientNetworkCOMPort", ids(network), ids(device)), 0)
        on_network = self.new_camera(network, NONE, 1)
        self.link(self.node_of(on_network), "MediaChannel", self.node_of(channel), LINK_DELETE_NODE)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(network),
                                   ids(on_network), ids(channel), 9), 0)
        self.assertFalse(self.has_value(self.node_of(on_network), "MediaChannel"))
        on_ordinary = self.new_camera(ordinary, channel, 1)
        self.assertTrue(self.has_value(self.node_of(on_ordinary), "MediaChannel"))
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(ordinary),
                                   ids(on_ordinary), ids(NONE), 3), 0)
        self.assertFalse(self.has_value(self.node_of(on_ordinary), "MediaChannel"))
        self.assertEqual(self.read_int64(self.node_of(on_ordinary), "LocalID"), 3)
        # A "Cameras" list outside a telecontrol client keeps what it holds.
        foreign_port = self.new_entry("/Elsewhere/Ports")
        foreign = self.new_camera(self.node_id(foreign_port), NONE, 1)
        other = self.new_media_channel(2)
        self.link(self.node_of(foreign), "MediaChannel", self.node_of(other), LINK_DELETE_NODE)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(self.node_id(foreign_port)),
                                   ids(foreign), ids(channel), 1), 0)
        self.assertEqual(self.read_link(self.node_of(foreign), "MediaChannel"), self.node_of(other))

    def test_unknown_channel_port_or_camera(self):
        port = self.new_port(self.new_client())
        before = self.xml()
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(port), ids(NEW),
                                   ids(NEW), 1), 14)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(NONE), ids(NEW),
                                   ids(NONE), 1), 1)
        self.assertEqual(self.call("PlxRegistry_SetTCClientCOMPortChannelSettings", ids(port), ids(NONE),
                                   ids(NONE), 1), 1)
        self.assertEqual(self.xml(), before)

    def test_cameras_listed_by_local_id(self):
        port = self.new_port(self.new_client())
        second = self.new_camera(port, NONE, 8)
        first = self.new_camera(port, NONE, -2)
        self.assertEqual(self.listed("PlxRegistry_GetTCClientCOMPortChannels", ids(port)), (0, [first, second]))
        self.assertEqual(self.listed("PlxRegistry_GetTCClientCOMPortChannels", ids(NONE)), (1, []))


class BlockingFilters(TelecontrolCase):
    def new_filter(self, order, name="F", initially_active=False):
        filter_id, order_in = Id(NEW), i32(order)
        self.assertEqual(self.call("PlxRegistry_SetBlockingFilterSettings", filter_id.ref(), initially_active,
                                   ctypes.byref(order_in), wide(name)), 0)
        return filter_id.value, order_in.value

    def test_new_filter_takes_next_free_order(self):
        self.new_filter(0)
        self.new_filter(1)
        created, order = self.new_filter(-1, "Third")
        self.assertEqual(order, 2)
        texts = Texts()
        active, read_order = b(True), i32()
        self.assertEqual(self.call("PlxRegistry_GetBlockingFilterSettings", texts.callback, ids(created),
                                   ctypes.byref(active), ctypes.byref(read_order), p(5)), 0)
        self.assertEqual((active.value, read_order.value, texts.decoded(2)), (False, 2, {5: "Third"}))
        self.assertEqual(self.node_of(created), self.node("/System/BlockingFilters/0002", False))

    def test_filters_listed_by_order(self):
        self.assertEqual(self.listed("PlxRegistry_GetBlockingFilters"), (1, []))
        late, _ = self.new_filter(7)
        early, _ = self.new_filter(3)
        self.assertEqual(self.listed("PlxRegistry_GetBlockingFilters"), (0, [early, late]))

    def test_settings_codes(self):
        texts = Texts()
        active, order = b(True), i32(-5)
        self.assertEqual(self.call("PlxRegistry_GetBlockingFilterSettings", texts.callback, ids(NONE),
                                   ctypes.byref(active), ctypes.byref(order), p(5)), 38)
        bare = self.new_entry("/System/BlockingFilters")
        self.write_int32(bare, "Order", 1)
        self.assertEqual(self.call("PlxRegistry_GetBlockingFilterSettings", texts.callback, ids(self.node_id(bare)),
                                   ctypes.byref(active), ctypes.byref(order), p(5)), 1)
        self.assertEqual((texts.calls, active.value, order.value), ([], True, -5))
        self.assertEqual(self.call("PlxRegistry_SetBlockingFilterSettings", ids(NONE), False,
                                   ctypes.byref(i32(0)), wide("x")), 38)

    def test_action_lists_entries_and_codes(self):
        created, _ = self.new_filter(0)
        lists = (("ActivateBy", "PlxRegistry_GetBlockingFilterActivateByList",
                  "PlxRegistry_SetBlockingFilterActivateBySettings"),
                 ("DeactivateBy", "PlxRegistry_GetBlockingFilterDeactivateByList",
                  "PlxRegistry_SetBlockingFilterDeactivateBySettings"),
                 ("FilterActions", "PlxRegistry_GetBlockingFilterFilterActions",
                  "PlxRegistry_SetBlockingFilterFilterActionSettings"))
        for child, get, put in lists:
            with self.subTest(child):
                self.assertEqual(self.listed(get, ids(created)), (1, []))
                self.assertEqual(self.listed(get, ids(NONE)), (38, []))
                entries = {}
                for order in (0, 1, 3, -1):
                    entry, order_in = Id(NEW), i32(order)
                    self.assertEqual(self.call(put, ids(created), entry.ref(), 40 + order, ctypes.byref(order_in),
                                               wide("text %d" % order)), 0)
                    entries[order_in.value] = entry.value
                self.assertEqual(sorted(entries), [0, 1, 2, 3])
                self.assertEqual(self.listed(get, ids(created)), (0, [entries[order] for order in (0, 1, 2, 3)]))
                texts = Texts()
                entry_type, entry_order = i32(), i32()
                self.assertEqual(self.call("PlxRegistry_GetBlockingFilterActionSettings", texts.callback,
                                           ids(entries[2]), ctypes.byref(entry_type), ctypes.byref(entry_order),
                                           p(9)), 0)
                self.assertEqual((entry_type.value, entry_order.value, texts.decoded(2)), (39, 2, {9: "text -1"}))
                self.assertEqual(self.call(put, ids(NONE), ids(NEW), 1, ctypes.byref(i32(0)), wide("x")), 38)
                self.assertEqual(self.call(put, ids(created), ids(NONE), 1, ctypes.byref(i32(0)), wide("x")), 39)

    def test_action_entry_without_type_gives_1_and_no_call(self):
        entry = self.new_entry("/System/BlockingFilters/0000/ActivateBy")
        self.write_int32(entry, "Order", 0)
        self.write_wide(entry, "Value", "@Action")
        texts = Texts()
        entry_type, order = i32(-3), i32(-3)
        arguments = (ctypes.byref(entry_type), ctypes.byref(order), p(9))
        self.assertEqual(self.call("PlxRegistry_GetBlockingFilterActionSettings", texts.callback,
                                   ids(self.node_id(entry)), *arguments), 1)
        self.assertEqual((texts.calls, entry_type.value, order.value), ([], -3, -3))
        self.assertEqual(self.call("PlxRegistry_GetBlockingFilterActionSettings", texts.callback, ids(NONE),
                                   *arguments), 39)

    def test_null_user_value_means_no_call(self):
        created, _ = self.new_filter(0, "Quiet")
        texts = Texts()
        self.assertEqual(self.call("PlxRegistry_GetBlockingFilterSettings", texts.callback, ids(created),
                                   ctypes.byref(b()), ctypes.byref(i32()), None), 0)
        self.assertEqual(texts.calls, [])


if __name__ == "__main__":
    unittest.main()
