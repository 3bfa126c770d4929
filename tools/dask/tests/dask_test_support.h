// The panel under test: its form made and shown headless over a client double,
// with a registry of its own in a temporary folder and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "compat/registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/dask/tests/fake_client_api.h"
#include "tools/dask/tests/temporary_registry.h"
#include "tools/dask/dask_model.h"
#include "tools/dask/dask_registry.h"

inline bool KeyExists(compat::RegistryHive hive, std::string_view path) {
  compat::RegistryKey key;
  return compat::RegistryKey::Open(hive, path, &key) == compat::RegistryStatus::kOk;
}

// A string value; none when it or its key is missing.
inline std::optional<std::string> ValueOf(compat::RegistryHive hive, std::string_view path, std::string_view name) {
  compat::RegistryKey key;
  std::string value;
  if (compat::RegistryKey::Open(hive, path, &key) != compat::RegistryStatus::kOk ||
      key.ReadString(name, &value) != compat::RegistryStatus::kOk)
    return std::nullopt;
  return value;
}

inline void WriteValue(compat::RegistryHive hive, std::string_view path, std::string_view name, std::string_view value) {
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Create(hive, path, &key), compat::RegistryStatus::kOk);
  ASSERT_EQ(key.WriteString(name, value), compat::RegistryStatus::kOk);
}

inline std::optional<std::string> Setting(std::string_view name) {
  return ValueOf(compat::RegistryHive::kCurrentUser, dask::kSettingsKey, name);
}

class DaskTest : public ::testing::Test {
 protected:
  static constexpr const char* kDefaultDigest = "7f31c0e95b2d8a4617c3e0b9d5a28f14";

  ~DaskTest() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Makes and shows the form: its FormCreate reads the registry as it is now.
  TDaskModel& Start() {
    form = std::make_unique<TDaskModel>(api);
    form->Create();
    form->BeginShow(false);
    return *form;
  }
  TDaskModel& Started() {
    if (!form) Start();
    return *form;
  }
  // A successful connect with the fields as they are; the calls it made are dropped.
  void Connect() {
    Started().Click("Btn_Connect");
    ASSERT_NE(form->ClientHandle(), 0);
    api.Take();
  }

  std::string Field(const char* label) const { return form->Form().Get<TLabelState>(label).Caption; }
  std::string EditText(const char* edit) const { return form->Form().Get<TEditState>(edit).Text; }
  TColour Lamp() const { return form->Form().Get<TShapeState>("Shape_Connected").Brush; }

  // One key as the host hands it over: down and press to the focused control
  // (the form first), then up. Tab reaches the form only at its release.
  void Stroke(int virtualKey, int character) {
    const std::string focused = form->Form().ActiveControl;
    if (virtualKey != VirtualKey::Tab) {
      int key = virtualKey;
      int typed = character;
      form->Key(focused, key, typed);
    }
    form->KeyUp(focused, virtualKey);
  }
  void Digit(char digit) { Stroke(VirtualKey::Digit0 + (digit - '0'), digit); }
  void Enter() { Stroke(VirtualKey::Return, KeyChar::Return); }
  void Tab() { Stroke(VirtualKey::Tab, 0); }

  TTemporaryRegistry registry;
  TScriptedDialogServices dialogs;
  TFakeClientApi api;
  std::unique_ptr<TDaskModel> form;
};
