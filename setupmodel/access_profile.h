// Bits of a user's access profile (bit 0 is the lowest). Bits 3 to 7 carry no
// meaning here and are written back unchanged.
#pragma once

#include <cstdint>

constexpr int32_t ACCESS_USER_PORT = 0x1;
constexpr int32_t ACCESS_SETUP = 0x2;  // may change the setup, log in on the setup port
constexpr int32_t ACCESS_DEVICE_PORT = 0x4;
constexpr int32_t ACCESS_SUPERVISOR = 0x100;
constexpr int32_t ACCESS_MULTI_LOGIN = 0x200;
constexpr int32_t ACCESS_DATABASE = 0x400;
constexpr int32_t ACCESS_CONTROL_DATABASE = 0x800;
constexpr int32_t ACCESS_GENERIC1 = 0x1000;  // Generic1 .. Generic5: 0x1000 << 0..4
constexpr int32_t ACCESS_DIRECT_ACTIONS = 0x20000;
constexpr int32_t ACCESS_SPECIAL_ACTIONS = 0x40000;
constexpr int32_t ACCESS_FLAG19 = 0x80000;
constexpr int32_t ACCESS_ALARM_ACTIONS = 0x100000;

// The generic right n (1..5).
constexpr int32_t AccessGeneric(int n) { return ACCESS_GENERIC1 << (n - 1); }

// The access profile of a new keyboard interface and of a TaviCom interface:
// database access, direct, special and alarm actions.
constexpr int32_t ACCESS_KEYBOARD_INTERFACE =
    ACCESS_DATABASE | ACCESS_DIRECT_ACTIONS | ACCESS_SPECIAL_ACTIONS | ACCESS_ALARM_ACTIONS;
static_assert(ACCESS_KEYBOARD_INTERFACE == 1442816);

// The access profile of a new device client: the device port.
constexpr int32_t ACCESS_NEW_CLIENT = ACCESS_DEVICE_PORT;
