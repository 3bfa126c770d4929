#!/usr/bin/env python3
"""libPlxDBI.so's record exports of time ranges and behavioural rules with
their reactions and triggers, through ctypes on unbound registries.

C interface (after the registry handle, the int32 result last):
  PlxRegistry_GetTimeRanges(GUID callback, user, result)
  PlxRegistry_GetTimeRangeName(wide callback, id, user, result)
  PlxRegistry_GetTimeRangeOrder(id, int32* order, result)
  PlxRegistry_GetBehaviouralRuleSettings(wide callback, rule, int32* order, user, result)
  PlxRegistry_SetBehaviouralRuleSettings(rule in/out, int32* order in/out, name, result)
  PlxRegistry_GetBehaviouralRuleReactions / Triggers(GUID callback, rule, user, result)
  PlxRegistry_GetBehaviouralRuleReactionSettings(wide callback, reaction, int32* type, int32* order, user, result)
  PlxRegistry_SetBehaviouralRuleReactionSettings(rule, reaction in/out, int32 type, int32* order, value, result)
  PlxRegistry_GetBehaviouralRuleTriggerSettings(wide callback, trigger, int32* type, user, result)
  PlxRegistry_SetBehaviouralRuleTriggerSettings(rule, trigger in/out, int32 type, value, result)
"""

import ctypes
import unittest

from plx_media_records import (ALWAYS_ACTIVE, NEW_ENTRY, UNKNOWN_ID, GuidList, RecordsCase, WideTexts, wide)
from test_plxdbi_config_tree_exports import USER, i32

TIME_RANGES = "/System/TimeRanges/TimeRanges"
RULES = "/System/BehaviouralRules"


class TimeRanges(RecordsCase):
    def ranges(self, user=USER):
        listed = GuidList()
        self.assertEqual(self.call("PlxRegistry_GetTimeRanges", listed.function, user), 0)
        return listed

    def test_without_time_ranges_only_the_always_active_id_without_reset(self):
        listed = self.ranges()
        self.assertEqual(listed.calls, [ALWAYS_ACTIVE])
        self.assertEqual(listed.extra, [None])

    def test_entries_by_order_after_the_reset_then_the_always_active_id(self):
        late = self.entry(TIME_RANGES, "A", Order=3, Name="late")
        self.entry(TIME_RANGES, "B", Name="unordered")
        early = self.entry(TIME_RANGES, "C", Order=1, Name="early")
        self.assertEqual(self.ranges().calls, [None, early, late, ALWAYS_ACTIVE])
        # An empty list still gets its reset.
        self.lib.PlxRegistry_DeleteNode(self.registry.value, TIME_RANGES.encode(), None)
        self.path(TIME_RANGES)
        self.assertEqual(self.ranges().calls, [None, ALWAYS_ACTIVE])

    def test_zero_user_value_calls_nothing(self):
        self.entry(TIME_RANGES, "A", Order=3)
        self.assertEqual(self.ranges(user=None).calls, [])

    def test_names(self):
        named = self.entry(TIME_RANGES, "A", Name="Nachtschicht", Order=0)
        unnamed = self.entry(TIME_RANGES, "B", Order=1)
        cases = [
            ("always active", ALWAYS_ACTIVE, 0, [("", 0)]),
            ("named", named, 0, [("Nachtschicht", 12)]),
            ("no name", unnamed, 1, None),
            ("unknown", UNKNOWN_ID, 19, None),
        ]
        for label, guid, result, texts in cases:
            with self.subTest(label):
                sink = WideTexts()
                self.assertEqual(self.call("PlxRegistry_GetTimeRangeName", sink.function, guid, USER), result)
                self.assertEqual(sink.texts.get(USER.value), texts)

    def test_orders(self):
        ordered = self.entry(TIME_RANGES, "A", Order=5)
        unordered = self.entry(TIME_RANGES, "B", Name="x")
        cases = [("always active", ALWAYS_ACTIVE, 0, -1), ("ordered", ordered, 0, 5),
                 ("no order", unordered, 1, 77), ("unknown", UNKNOWN_ID, 19, 77)]
        for label, guid, result, order in cases:
            with self.subTest(label):
                out = i32(77)
                self.assertEqual(self.call("PlxRegistry_GetTimeRangeOrder", guid, ctypes.byref(out)), result)
                self.assertEqual(out.value, order)


class Rules(RecordsCase):
    def set_rule(self, guid, order, name):
        rule = (ctypes.c_uint8 * 16).from_buffer_copy(guid)
        number = i32(order)
        result = self.call("PlxRegistry_SetBehaviouralRuleSettings", rule, ctypes.byref(number), wide(name))
        return result, bytes(rule), number.value

    def rule_settings(self, rule):
        sink = WideTexts()
        order = i32(-99)
        result = self.call("PlxRegistry_GetBehaviouralRuleSettings", sink.function, rule, ctypes.byref(order), USER)
        return result, order.value, sink.texts.get(USER.value)

    def test_new_rule_in_a_new_list_with_its_id_written_back(self):
        result, rule, order = self.set_rule(NEW_ENTRY, 4, "Tür offen")
        self.assertEqual((result, order), (0, 4))
        self.assertNotEqual(rule, NEW_ENTRY)
        self.assertEqual(self.sub_names(self.get_node(RULES.encode())), ["0000"])
        self.assertEqual(self.rule_settings(rule), (0, 4, [("Tür offen", 9)]))

    def test_order_minus_one_takes_the_first_free_order_among_all_rules(self):
        for order in (0, 2):
            self.assertEqual(self.set_rule(NEW_ENTRY, order, "r%d" % order)[0], 0)
        result, rule, order = self.set_rule(NEW_ENTRY, -1, "middle")
        self.assertEqual((result, order), (0, 1))
        self.assertEqual(self.int32_of(self.node_of(rule), "Order"), 1)
        # An existing rule asking again counts the others and itself.
        self.assertEqual(self.set_rule(rule, -1, "middle")[2], 3)

    def test_unknown_rule_gives_20_and_changes_nothing(self):
        result, rule, order = self.set_rule(UNKNOWN_ID, 3, "x")
        self.assertEqual((result, rule), (20, UNKNOWN_ID))
        node = ctypes.c_void_p()
        self.ok(self.lib.PlxRegistry_FindNode(self.registry.value, RULES.encode(), ctypes.byref(node)))
        self.assertIsNone(node.value)

    def test_settings_need_name_and_order(self):
        no_order = self.entry(RULES, "0000", Name="x")
        no_name = self.entry(RULES, "0001", Order=1)
        for label, guid, expected in [("no order", no_order, (1, -99, None)), ("no name", no_name, (1, -99, None)),
                                      ("unknown", UNKNOWN_ID, (20, -99, None))]:
            with self.subTest(label):
                self.assertEqual(self.rule_settings(guid), expected)

    def test_a_null_name_is_refused_before_anything_is_written(self):
        rule = (ctypes.c_uint8 * 16).from_buffer_copy(NEW_ENTRY)
        order = i32(0)
        result = i32(-5)
        self.fails(self.lib.PlxRegistry_SetBehaviouralRuleSettings(self.registry.value, rule, ctypes.byref(order),
                                                                   None, ctypes.byref(result)), (1, 0))
        self.assertEqual((bytes(rule), result.value), (NEW_ENTRY, -5))


class Reactions(RecordsCase):
    def setUp(self):
        super().setUp()
        rule = (ctypes.c_uint8 * 16).from_buffer_copy(NEW_ENTRY)
        self.assertEqual(self.call("PlxRegistry_SetBehaviouralRuleSettings", rule, ctypes.byref(i32(0)),
                                   wide("rule")), 0)
        self.rule = bytes(rule)

    def set_reaction(self, rule, guid, kind, order, value):
        reaction = (ctypes.c_uint8 * 16).from_buffer_copy(guid)
        number = i32(order)
        result = self.call("PlxRegistry_SetBehaviouralRuleReactionSettings", rule, reaction, kind,
                           ctypes.byref(number), wide(value))
        return result, bytes(reaction), number.value

    def settings(self, reaction, with_type=True, with_order=True):
        sink = WideTexts()
        kind, order = i32(-1), i32(-1)
        result = self.call("PlxRegistry_GetBehaviouralRuleReactionSettings", sink.function, reaction,
                           ctypes.byref(kind) if with_type else None, ctypes.byref(order) if with_order else None,
                           USER)
        return result, kind.value, order.value, sink.texts.get(USER.value)

    def test_new_reaction_for_an_unknown_rule_gives_20_and_writes_no_id_back(self):
        self.assertEqual(self.set_reaction(UNKNOWN_ID, NEW_ENTRY, 1, 0, "a"), (20, NEW_ENTRY, 0))
        self.assertEqual(self.sub_names(self.node_of(self.rule)), [])

    def test_unknown_reaction_gives_21(self):
        self.assertEqual(self.set_reaction(self.rule, UNKNOWN_ID, 1, 0, "a")[0], 21)
        self.assertEqual(self.settings(UNKNOWN_ID), (21, -1, -1, None))

    def test_next_free_order_counts_only_the_rules_own_reactions(self):
        other = (ctypes.c_uint8 * 16).from_buffer_copy(NEW_ENTRY)
        self.call("PlxRegistry_SetBehaviouralRuleSettings", other, ctypes.byref(i32(1)), wide("other"))
        self.assertEqual(self.set_reaction(bytes(other), NEW_ENTRY, 1, 1, "elsewhere")[0], 0)
        made = [self.set_reaction(self.rule, NEW_ENTRY, 7, order, "r")[1:] for order in (0, 2, -1, -1)]
        self.assertEqual([order for _, order in made], [0, 2, 1, 3])
        listed = GuidList()
        self.assertEqual(self.call("PlxRegistry_GetBehaviouralRuleReactions", listed.function, self.rule, USER), 0)
        by_order = [guid for guid, _ in sorted(made, key=lambda item: item[1])]
        self.assertEqual(listed.calls, [None] + by_order)

    def test_settings_read_back(self):
        _, reaction, _ = self.set_reaction(self.rule, NEW_ENTRY, 12, 5, "@SwitchCamera(1)")
        self.assertEqual(self.settings(reaction), (0, 12, 5, [("@SwitchCamera(1)", 16)]))

    def test_a_zero_user_value_gets_the_numbers_without_a_call(self):
        _, reaction, _ = self.set_reaction(self.rule, NEW_ENTRY, 3, 1, "x")
        sink = WideTexts()
        kind, order = i32(-1), i32(-1)
        self.assertEqual(self.call("PlxRegistry_GetBehaviouralRuleReactionSettings", sink.function, reaction,
                                   ctypes.byref(kind), ctypes.byref(order), None), 0)
        self.assertEqual((kind.value, order.value, sink.texts), (3, 1, {}))

    def test_with_both_outputs_null_only_value_is_read(self):
        node = self.sub(self.path(RULES + "/0000/Reactions"), b"x")
        self.write(node, "Value", "v")
        # Of a type an integer read refuses: read, they would fail the export.
        self.write(node, "Type", "not a number")
        self.write(node, "Order", "not a number")
        reaction = self.node_id(node)
        self.assertEqual(self.settings(reaction, False, False), (0, -1, -1, [("v", 1)]))
        result = i32(-5)
        self.fails_in_tree(self.lib.PlxRegistry_GetBehaviouralRuleReactionSettings(
            self.registry.value, WideTexts().function, reaction, ctypes.byref(i32()), None, USER,
            ctypes.byref(result)), 5)
        self.assertEqual(result.value, -5)

    def test_missing_values_give_1_without_a_call(self):
        cases = [("no value", {"Type": 1, "Order": 1}, (True, True)),
                 ("no type asked", {"Value": "v", "Order": 1}, (True, False)),
                 ("no order asked", {"Value": "v", "Type": 1}, (False, True))]
        for index, (label, values, asked) in enumerate(cases):
            with self.subTest(label):
                reaction = self.entry(RULES + "/0000/Reactions", "m%d" % index, **values)
                self.assertEqual(self.settings(reaction, *asked), (1, -1, -1, None))


class Triggers(RecordsCase):
    def setUp(self):
        super().setUp()
        rule = (ctypes.c_uint8 * 16).from_buffer_copy(NEW_ENTRY)
        self.call("PlxRegistry_SetBehaviouralRuleSettings", rule, ctypes.byref(i32(0)), wide("rule"))
        self.rule = bytes(rule)

    def set_trigger(self, rule, guid, kind, value):
        trigger = (ctypes.c_uint8 * 16).from_buffer_copy(guid)
        return self.call("PlxRegistry_SetBehaviouralRuleTriggerSettings", rule, trigger, kind,
                         wide(value)), bytes(trigger)

    def test_triggers_in_tree_order_without_order_values(self):
        listed = GuidList()
        self.assertEqual(self.call("PlxRegistry_GetBehaviouralRuleTriggers", listed.function, self.rule, USER), 1)
        self.assertEqual(listed.calls, [])
        made = [self.set_trigger(self.rule, NEW_ENTRY, kind, "t")[1] for kind in (3, 2, 1)]
        for guid in made:
            self.assertIsNone(self.int32_of(self.node_of(guid), "Order"))
        self.assertEqual(self.sub_names(self.get_node((RULES + "/0000/Trigger").encode())), ["0000", "0001", "0002"])
        self.assertEqual(self.call("PlxRegistry_GetBehaviouralRuleTriggers", listed.function, self.rule, USER), 0)
        self.assertEqual(listed.calls, [None] + made)
        self.assertEqual(self.call("PlxRegistry_GetBehaviouralRuleTriggers", listed.function, UNKNOWN_ID, USER), 20)

    def test_settings(self):
        self.assertEqual(self.set_trigger(UNKNOWN_ID, NEW_ENTRY, 1, "x"), (20, NEW_ENTRY))
        self.assertEqual(self.set_trigger(self.rule, UNKNOWN_ID, 1, "x")[0], 22)
        _, trigger = self.set_trigger(self.rule, NEW_ENTRY, 9, "@Input(3)")
        for label, with_type, expected in [("with type", True, (0, 9, [("@Input(3)", 9)])),
                                           ("without type", False, (0, -1, [("@Input(3)", 9)]))]:
            with self.subTest(label):
                sink = WideTexts()
                kind = i32(-1)
                result = self.call("PlxRegistry_GetBehaviouralRuleTriggerSettings", sink.function, trigger,
                                   ctypes.byref(kind) if with_type else None, USER)
                self.assertEqual((result, kind.value, sink.texts.get(USER.value)), expected)
        sink = WideTexts()
        self.assertEqual(self.call("PlxRegistry_GetBehaviouralRuleTriggerSettings", sink.function, UNKNOWN_ID,
                                   None, USER), 22)


if __name__ == "__main__":
    unittest.main()
